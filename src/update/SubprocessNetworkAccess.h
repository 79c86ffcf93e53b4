#pragma once

#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

// Fetches in a short-lived child process instead of in this one. Quilby runs all day and
// checks for updates a few times a day: fetched here, the network and TLS libraries a
// fetch loads (about 6 MiB) would stay resident for the rest of the day.
//
// A GET runs `program arguments… URL`; the child writes the body to its standard output
// and exits with 0 when the server answered 200, with anything else when it did not. The
// reply is then 200 with that body, or an error. Other operations run in this process.
class SubprocessNetworkAccess final : public QNetworkAccessManager
{
    Q_OBJECT

public:
    SubprocessNetworkAccess(QString program, QStringList arguments, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SubprocessNetworkAccess)

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    QString m_program;
    QStringList m_arguments;
};
