#pragma once
// Picture files decoded ahead on pool threads. A walk about to load many
// files (a page's first layout) opens a batch on its thread and names the
// files first; each load on that thread then takes its file's result from
// the batch instead of decoding there and then: it waits while a pool
// thread decodes the file, and decodes it itself when no pool thread has
// begun. A result is taken once, and only while the file still has the
// size and time it had when it was read; what no load takes goes with the
// batch. Files are independent, so their decodes run side by side.

#include "platform/Api.h"

#include <QHash>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pw::gfx {

class PW_PLATFORM_API DecodeAheadBatch {
public:
    // The calling thread's current batch until it ends (an outer one is
    // looked in after it).
    DecodeAheadBatch();
    ~DecodeAheadBatch();
    DecodeAheadBatch(const DecodeAheadBatch&) = delete;
    DecodeAheadBatch& operator=(const DecodeAheadBatch&) = delete;

    // Queues decode(file) under the loader's own key; a key asked for
    // already is left as it is.
    void add(const QString& key, const QString& file, std::function<std::any()> decode);
    // Hands the jobs queued so far to pool threads, in order, through one
    // pool task: the thread asking wakes one thread, not one per file.
    void start();
    bool contains(const QString& key) const { return jobs_.contains(key); }
    // The result for the key in the calling thread's batches; nothing when
    // none holds it or the file changed since it was read.
    static std::optional<std::any> take(const QString& key);

    struct Job;

private:
    QHash<QString, std::shared_ptr<Job>> jobs_;
    std::vector<std::shared_ptr<Job>> unstarted_;
    DecodeAheadBatch* outer_;
};

}  // namespace pw::gfx
