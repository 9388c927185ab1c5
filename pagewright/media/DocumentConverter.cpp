#include "pagewright/media/DocumentConverter.h"

#include "keelbase/core/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

namespace pagewright {

struct DocumentConverter::Job {
    QString input;
    QString key;
    bool presentation = false;
    bool watched = false;  // a requester was given: its end drops the request
    QPointer<QObject> requester;
    Done done;
    QString folder;  // this run's own folder
};

namespace {

// The SHA-256 of the file's content, in hex; empty when it cannot be read.
QString contentKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

// This process's own folder inside the private temporary folder: two
// programs of one user never share a profile or a result.
QString workFolder()
{
    const QString temp = keelbase::paths::privateTempFolder();
    if (temp.isEmpty()) return {};
    const QString folder = temp + QStringLiteral("convert-%1/").arg(::getpid());
    return QDir().mkpath(folder) ? folder : QString();
}

QString tailOf(const QByteArray& output)
{
    const QString text = QString::fromLocal8Bit(output).trimmed();
    return text.size() > 300 ? text.right(300) : text;
}

}  // namespace

DocumentConverter::DocumentConverter(QObject* parent) : QObject(parent), program_(findProgram()) {}

DocumentConverter::~DocumentConverter()
{
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(5000);
    }
    const QString temp = keelbase::paths::privateTempFolder();
    if (!temp.isEmpty()) QDir(temp + QStringLiteral("convert-%1").arg(::getpid())).removeRecursively();
}

DocumentConverter& DocumentConverter::shared()
{
    // Made on first use by the user-interface thread and gone with the
    // application object, so its folder goes at orderly exit.
    static QPointer<DocumentConverter> converter;
    if (!converter) converter = new DocumentConverter(QCoreApplication::instance());
    return *converter;
}

QString DocumentConverter::findProgram()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return found;
    }
    return {};
}

QStringList DocumentConverter::argumentsFor(const QString& profileFolder, const QString& outFolder,
                                            const QString& input, bool presentation)
{
    // Hidden slides are exported too, so page n is slide n.
    const QString target = presentation ? QStringLiteral(
                                              "pdf:impress_pdf_Export:{\"ExportHiddenSlides\":{\"type\":\"boolean\","
                                              "\"value\":\"true\"}}")
                                        : QStringLiteral("pdf");
    // The input is absolute, so it can never read as an option.
    return {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileFolder).toString(),
            QStringLiteral("--headless"),
            QStringLiteral("--norestore"),
            QStringLiteral("--convert-to"),
            target,
            QStringLiteral("--outdir"),
            outFolder,
            QFileInfo(input).absoluteFilePath()};
}

void DocumentConverter::convert(const QString& input, QObject* requester, Done done, bool presentation)
{
    auto job = std::make_unique<Job>();
    job->input = QFileInfo(input).absoluteFilePath();
    job->presentation = presentation;
    job->watched = requester != nullptr;
    job->requester = requester;
    job->done = std::move(done);
    Result early;
    if (input.isEmpty() || !QFileInfo(input).isFile()) {
        early = {{}, Failure::FileMissing, tr("The file does not exist: %1").arg(input)};
    } else if (program_.isEmpty()) {
        early = {{}, Failure::ConverterMissing, tr("LibreOffice (soffice) is not installed")};
    } else {
        job->key = contentKey(job->input);
        if (job->key.isEmpty()) early = {{}, Failure::FileMissing, tr("The file cannot be read: %1").arg(input)};
        if (presentation) job->key += QStringLiteral("-slides");
    }
    if (early.ok()) {
        waiting_.push_back(std::move(job));
        if (!running_) QTimer::singleShot(0, this, [this] { startNext(); });
        return;
    }
    // Answered later, like every other request.
    std::shared_ptr<Job> held(std::move(job));
    QTimer::singleShot(0, this, [this, held, early] { answer(*held, early); });
}

void DocumentConverter::answer(Job& job, const Result& result)
{
    if (job.watched && !job.requester) return;  // its requester is gone
    if (job.done) job.done(result);
}

void DocumentConverter::startNext()
{
    while (!running_ && !waiting_.empty()) {
        std::unique_ptr<Job> job = std::move(waiting_.front());
        waiting_.pop_front();
        if (job->watched && !job->requester) continue;
        if (const auto it = made_.find(job->key); it != made_.end() && QFileInfo(it->second).isFile()) {
            answer(*job, {it->second, Failure::None, {}});
            continue;
        }
        const QString base = workFolder();
        if (base.isEmpty()) {
            answer(*job, {{}, Failure::ConversionFailed, tr("No private temporary folder for the conversion")});
            continue;
        }
        job->folder = base + QStringLiteral("job-%1/").arg(++jobNumber_);
        QDir(job->folder).removeRecursively();
        if (!QDir().mkpath(job->folder + QStringLiteral("out")) || !QDir().mkpath(base + QStringLiteral("tmp"))) {
            answer(*job, {{}, Failure::ConversionFailed, tr("The conversion's folder cannot be made")});
            continue;
        }
        running_ = std::move(job);
        process_ = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), base + QStringLiteral("tmp"));
        process_->setProcessEnvironment(environment);
        process_->setProgram(program_);
        process_->setArguments(argumentsFor(base + QStringLiteral("profile"), running_->folder + QStringLiteral("out"),
                                            running_->input, running_->presentation));
        process_->setProcessChannelMode(QProcess::MergedChannels);
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] {
            finishRunning({{}, Failure::TimedOut,
                           tr("The conversion took longer than %1 s and was stopped").arg(timeoutMs_ / 1000.0)});
        });
        connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finishRunning({{}, Failure::ConverterMissing, tr("LibreOffice (soffice) cannot be started")});
        });
        connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            const QDir out(running_->folder + QStringLiteral("out"));
            const QStringList made = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
            if (status != QProcess::NormalExit || code != 0 || made.size() != 1 ||
                QFileInfo(out.filePath(made[0])).size() == 0) {
                const QString said = tailOf(process_->readAll());
                finishRunning({{}, Failure::ConversionFailed,
                               said.isEmpty() ? tr("The conversion failed") : tr("The conversion failed: %1").arg(said)});
                return;
            }
            const QString kept = workFolder() + running_->key + QStringLiteral(".pdf");
            QFile::remove(kept);
            if (!QFile::rename(out.filePath(made[0]), kept)) {
                finishRunning({{}, Failure::ConversionFailed, tr("The converted file cannot be kept")});
                return;
            }
            made_[running_->key] = kept;
            finishRunning({kept, Failure::None, {}});
        });
        timer_->start(timeoutMs_);
        process_->start();
    }
}

void DocumentConverter::finishRunning(Result result)
{
    if (!running_) return;
    const std::unique_ptr<Job> job = std::move(running_);
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
    QProcess* process = std::exchange(process_, nullptr);
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    process->deleteLater();
    QDir(job->folder).removeRecursively();
    answer(*job, result);
    QTimer::singleShot(0, this, [this] { startNext(); });
}

}  // namespace pagewright
