#pragma once
// Short sound files the audio tests write themselves (WAV and MIDI byte by
// byte, MP3 made from a WAV with lame), and a private sound server for
// machines without one: a PulseAudio server with a null output, its socket
// in a temporary runtime folder, started before the first use of Qt
// Multimedia in the process.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <memory>

namespace audiotest {

inline void putLe(QByteArray& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

inline void putBe(QByteArray& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
}

// A 16-bit mono PCM WAV of a 440 Hz tone.
inline QByteArray wavBytes(int milliseconds, int rate = 22050)
{
    const uint32_t samples = uint32_t(int64_t(rate) * milliseconds / 1000);
    QByteArray data;
    for (uint32_t i = 0; i < samples; ++i)
        putLe(data, uint32_t(uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate)))), 2);
    QByteArray out("RIFF");
    putLe(out, 36 + uint32_t(data.size()), 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // PCM
    putLe(out, 1, 2);  // mono
    putLe(out, uint32_t(rate), 4);
    putLe(out, uint32_t(rate) * 2, 4);
    putLe(out, 2, 2);
    putLe(out, 16, 2);
    out += "data";
    putLe(out, uint32_t(data.size()), 4);
    return out + data;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline bool writeWav(const QString& path, int milliseconds) { return writeFile(path, wavBytes(milliseconds)); }

// A format-0 MIDI file: one note held for the length (120 beats a minute,
// 480 ticks a beat, so a millisecond is 0.96 ticks).
inline QByteArray midiBytes(int milliseconds)
{
    QByteArray track;
    const auto delta = [&track](uint32_t v) {
        QByteArray bytes;
        bytes.prepend(char(v & 0x7F));
        while (v >>= 7) bytes.prepend(char((v & 0x7F) | 0x80));
        track += bytes;
    };
    delta(0);
    track += QByteArray("\xC0\x00", 2);  // piano
    delta(0);
    track += QByteArray("\x90\x45\x60", 3);
    delta(uint32_t(milliseconds * 480 / 500));
    track += QByteArray("\x80\x45\x40", 3);
    delta(0);
    track += QByteArray("\xFF\x2F\x00", 3);
    QByteArray out("MThd");
    putBe(out, 6, 4);
    putBe(out, 0, 2);
    putBe(out, 1, 2);
    putBe(out, 480, 2);
    out += "MTrk";
    putBe(out, uint32_t(track.size()), 4);
    return out + track;
}

// The MP3 of a WAV, made with lame; false when lame is missing or fails.
inline bool makeMp3(const QString& wav, const QString& mp3)
{
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (lame.isEmpty()) return false;
    QProcess p;
    p.start(lame, {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("64"), wav, mp3});
    return p.waitForFinished(30000) && p.exitCode() == 0 && QFile::exists(mp3);
}


// A sound server for the process: the user's when one answers, else a
// private PulseAudio with a null output, started (without Qt, so that it
// can come before the application object) at the first call.
class SoundServer {
public:
    static SoundServer& instance()
    {
        static SoundServer server;
        return server;
    }
    // Empty when sound can play.
    const QString& problem() const { return problem_; }
    ~SoundServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    SoundServer()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (!qEnvironmentVariableIsEmpty("PULSE_SERVER") ||
            (!runtime.isEmpty() && QFile::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/pulse/native"))))
            return;
        const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (pulse.isEmpty()) {
            problem_ = QStringLiteral("no sound server, and no pulseaudio to start one");
            return;
        }
        folder_ = std::make_unique<QTemporaryDir>();
        const QByteArray dir = folder_->path().toLocal8Bit();
        const QByteArray socket = dir + "/native";
        const QByteArray program = pulse.toLocal8Bit();
        const QByteArray protocol = "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("PULSE_RUNTIME_PATH", dir.constData(), 1);
            ::setenv("PULSE_STATE_PATH", dir.constData(), 1);
            ::setenv("HOME", dir.constData(), 1);
            const char* argv[] = {program.constData(), "--daemonize=no", "-n", "--use-pid-file=no",
                                  "--exit-idle-time=-1", "--disable-shm", "--log-target=stderr", "--log-level=0",
                                  "--load=module-null-sink", protocol.constData(), nullptr};
            ::execv(program.constData(), const_cast<char* const*>(argv));
            ::_exit(127);
        }
        for (int i = 0; i < 200 && !QFile::exists(QString::fromLocal8Bit(socket)); ++i) ::usleep(50000);
        if (!QFile::exists(QString::fromLocal8Bit(socket))) {
            problem_ = QStringLiteral("the private PulseAudio server did not start");
            return;
        }
        ::setenv("PULSE_SERVER", ("unix:" + socket).constData(), 1);
    }
    QString problem_;
    std::unique_ptr<QTemporaryDir> folder_;
    pid_t pid_ = 0;
};

}  // namespace audiotest

// Skips the test when sound cannot play here, with the reason; under CI=true
// the test command fails on the skip unless tests/expected-skips.txt names it.
#define REQUIRE_SOUND()                                                                            \
    do {                                                                                           \
        const QString problem = audiotest::SoundServer::instance().problem();                      \
        if (!problem.isEmpty()) GTEST_SKIP() << problem.toStdString();                             \
    } while (0)
