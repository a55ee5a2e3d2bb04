/*
 * Defines the one shared success result returned by every successful open.
 */
#include "mapreader/FileOpenResult.h"

namespace MapReader {

const std::shared_ptr<FileOpenResult> FileOpenResult::SUCCESS(new FileOpenResult());

} // namespace MapReader
