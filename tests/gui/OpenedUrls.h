#pragma once

// Catches the URLs the application hands to the system's web browser, for one scheme,
// while it lives.

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

class OpenedUrls : public QObject {
    Q_OBJECT

public:
    explicit OpenedUrls(const QString& scheme)
        : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(m_scheme, this, "open");
    }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    QStringList urls;

public slots:
    void open(const QUrl& url) { urls << url.toString(QUrl::FullyEncoded); }

private:
    QString m_scheme;
};
