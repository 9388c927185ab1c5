#pragma once
// Office documents and presentations made into PDF by LibreOffice, run
// headless as a child process: an argument list and no shell, a private
// profile and temporary folder inside the private temporary folder, a time
// limit after which the process is killed. One conversion runs at a time;
// the others wait in request order. Results are kept for the run in the
// private temporary folder, keyed by the SHA-256 of the file's content, so
// a second request for the same content answers at once.
//
// Lives on the user-interface thread and never blocks it: a request is
// answered later, on this thread, through its callback, unless its
// requester was destroyed first, in which case it is dropped.

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class QProcess;
class QTimer;

namespace pagewright {

class DocumentConverter : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 120 * 1000;

    enum class Failure { None, FileMissing, ConverterMissing, ConversionFailed, TimedOut };
    struct Result {
        QString pdf;  // the PDF made, when failure is None
        Failure failure = Failure::None;
        QString message;  // what went wrong, for the user
        bool ok() const { return failure == Failure::None; }
    };
    using Done = std::function<void(const Result&)>;

    explicit DocumentConverter(QObject* parent = nullptr);
    ~DocumentConverter() override;

    // The program's converter.
    static DocumentConverter& shared();
    // The LibreOffice found on the search path ("soffice", then
    // "libreoffice"); empty when there is none.
    static QString findProgram();

    // The program run; by default the one found. Tests hand in their own.
    void setProgram(const QString& program) { program_ = program; }
    QString program() const { return program_; }
    // The time limit of one run; kTimeoutMs unless a test shortens it.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    // Converts the file at input (presentation: every slide, hidden ones
    // included, one page each) and calls done with the result.
    void convert(const QString& input, QObject* requester, Done done, bool presentation = false);
    // The arguments of one run: what the converter hands to the program.
    static QStringList argumentsFor(const QString& profileFolder, const QString& outFolder, const QString& input,
                                    bool presentation);
    bool isBusy() const { return running_ != nullptr; }

private:
    struct Job;
    void startNext();
    void finishRunning(Result result);
    void answer(Job& job, const Result& result);

    QString program_;
    std::deque<std::unique_ptr<Job>> waiting_;
    std::unique_ptr<Job> running_;
    QProcess* process_ = nullptr;
    QTimer* timer_ = nullptr;
    std::map<QString, QString> made_;  // content key → PDF
    int jobNumber_ = 0;
    int timeoutMs_ = kTimeoutMs;
};

}  // namespace pagewright
