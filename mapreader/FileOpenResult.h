#pragma once

#include <memory>
#include <string>

namespace MapReader {

// The outcome of opening a map file. Every success is the one shared SUCCESS instance,
// which callers may compare pointers with; a failure carries an English message naming
// the first header field that failed.
class FileOpenResult {
public:
    static const std::shared_ptr<FileOpenResult> SUCCESS;

    explicit FileOpenResult(std::string errorMessage) : m_errorMessage(std::move(errorMessage)), m_success(false) {}

    static std::shared_ptr<FileOpenResult> failure(const std::string& errorMessage)
    {
        return std::make_shared<FileOpenResult>(errorMessage);
    }

    bool isSuccess() const { return m_success; }
    const std::string& getErrorMessage() const { return m_errorMessage; }

private:
    FileOpenResult() : m_success(true) {}

    std::string m_errorMessage;
    bool m_success;
};

} // namespace MapReader
