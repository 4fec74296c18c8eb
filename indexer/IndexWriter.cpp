#include "indexer/IndexWriter.h"

#include <chrono>
#include <thread>

#include "engine/IndexSchema.h"
#include "platform/FileSystem.h"

IndexWriter::IndexWriter(const IndexerOptions& options, std::function<bool()> stopRequested)
    : options_(options),
      stopRequested_(std::move(stopRequested)),
      builder_(options, stopRequested_,
               [this](DocumentBuilder::Segment&& segment) { Write(std::move(segment)); }) {
    options_.stemLanguage = builder_.StemLanguage();
}

IndexWriter::~IndexWriter() {
    Discard();
}

namespace {
// How long a locked index is waited for: 100 ms a try.
constexpr int kLockAttempts = 300;

// The file in a database folder whose lock a writer holds.
constexpr const char* kLockFileName = "flintlock";

// Xapian reports every failure to take the lock as a DatabaseLockError: one
// held by another writer, but also a lock file that cannot be made or a file
// system without locks. Only the first passes with time. Where the system
// tells Xapian why (POSIX), its message ends in "already locked"; where it
// does not (on Windows the message is the same for every cause), the lock
// file itself is asked.
FileSystem::LockFileState LockState(const Xapian::DatabaseLockError& e, const std::string& folder) {
    const std::string& message = e.get_msg();
    const std::string held = "already locked";
    if (message.size() >= held.size() &&
        message.compare(message.size() - held.size(), held.size(), held) == 0) {
        return FileSystem::LockFileState::Held;
    }
    std::string lockFile = folder;
    if (!lockFile.empty() && lockFile.back() != FileSystem::kSeparator) {
        lockFile += FileSystem::kSeparator;
    }
    lockFile += kLockFileName;
    return FileSystem::ProbeLockFile(lockFile.c_str());
}
}  // namespace

bool IndexWriter::Open(const std::string& folder, bool create, std::string& error) {
    try {
        int flags = create ? Xapian::DB_CREATE_OR_OVERWRITE : Xapian::DB_CREATE_OR_OPEN;
        // An indexer left running by a starter that was killed may still
        // hold the index for a moment while it stops; wait for it rather
        // than fail the rebuild.
        bool retriedFree = false;
        for (int attempt = 0;; ++attempt) {
            try {
                db_ = std::make_unique<Xapian::WritableDatabase>(folder, flags);
                break;
            } catch (const Xapian::DatabaseLockError& e) {
                FileSystem::LockFileState state = LockState(e, folder);
                // Free a moment after the refusal: the holder has just let
                // go, and trying again at once takes the lock or meets the
                // next holder. Only once, lest a refusal with another cause
                // on a usable file be tried for ever.
                if (state == FileSystem::LockFileState::Free && !retriedFree) {
                    retriedFree = true;
                    continue;
                }
                if (state != FileSystem::LockFileState::Held) throw;
                ++lockWaits_;
                if (attempt >= kLockAttempts || stopRequested_()) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        std::string stopWords;
        for (const std::string& word : options_.noiseWords) stopWords += word + "\n";
        db_->set_metadata(IndexSchema::kMetaStemLanguage, options_.stemLanguage);
        db_->set_metadata(IndexSchema::kMetaStopWords, stopWords);
        db_->set_metadata(IndexSchema::kMetaMaxWordLength, std::to_string(options_.maxWordLength));
        db_->set_metadata(IndexSchema::kMetaIndexNumbers, options_.indexNumbers ? "1" : "0");
        db_->set_metadata(IndexSchema::kMetaLongWords, IndexSchema::kLongWordsCut);
        db_->commit();
        db_->begin_transaction();
        inTransaction_ = true;
        return true;
    } catch (const Xapian::Error& e) {
        Fail(e);
        error = failure_;
        return false;
    }
}

void IndexWriter::Fail(const Xapian::Error& e) {
    failed_ = true;
    failure_ = e.get_description();
}

bool IndexWriter::Stopped() const {
    return failed_ || builder_.Stopped();
}

void IndexWriter::TakeBuilderFailure() {
    if (builder_.Failed() && !failed_) {
        failed_ = true;
        failure_ = builder_.Failure();
    }
}

void IndexWriter::BeginFile(const std::string& path, int64_t size, int64_t modified) {
    path_ = path;
    builder_.BeginFile(path, size, modified);
}

void IndexWriter::Text(std::string_view utf8) {
    if (failed_) return;
    builder_.Text(utf8);
    TakeBuilderFailure();
}

void IndexWriter::Write(DocumentBuilder::Segment&& segment) {
    if (failed_) return;
    try {
        db_->replace_document(segment.unique, segment.document);
        ++documentsWritten_;
        ++documentsSinceCommit_;
        textSinceCommit_ += segment.textBytes;
    } catch (const Xapian::Error& e) {
        Fail(e);
        return;
    }
    CommitIfDue();
}

bool IndexWriter::Put(DocumentBuilder::Segment&& segment, std::string& error) {
    if (!db_ && !failed_) {
        failed_ = true;
        failure_ = "database not open";
    }
    Write(std::move(segment));
    if (failed_) error = failure_;
    return !failed_;
}

void IndexWriter::CommitIfDue() {
    if (documentsSinceCommit_ < options_.commitDocuments &&
        textSinceCommit_ < options_.commitTextBytes)
        return;
    std::string ignored;
    Commit(ignored);
}

bool IndexWriter::EndFile(std::string& error) {
    int segments = 0;
    if (!failed_) {
        segments = builder_.Finish();
        TakeBuilderFailure();
    }
    return EndSegments(path_, segments, error);
}

bool IndexWriter::EndSegments(const std::string& path, int segments, std::string& error) {
    if (!failed_) {
        try {
            for (int k = segments;; ++k) {
                std::string stale = IndexSchema::UniqueTerm(path, k);
                if (!db_->term_exists(stale)) break;
                db_->delete_document(stale);
            }
        } catch (const Xapian::Error& e) {
            Fail(e);
        }
    }
    if (failed_) error = failure_;
    return !failed_;
}

bool IndexWriter::AbandonFile(std::string& error) {
    return DropSegments(path_, builder_.Abandon(), error);
}

bool IndexWriter::DropSegments(const std::string& path, int segments, std::string& error) {
    if (!failed_) {
        try {
            for (int k = 0; k < segments; ++k)
                db_->delete_document(IndexSchema::UniqueTerm(path, k));
        } catch (const Xapian::Error& e) {
            Fail(e);
        }
    }
    if (failed_) error = failure_;
    return !failed_;
}

bool IndexWriter::Commit(std::string& error) {
    if (!db_ || failed_) {
        error = failure_.empty() ? "database not open" : failure_;
        return false;
    }
    try {
        // A commit that fails has ended the transaction all the same.
        inTransaction_ = false;
        db_->commit_transaction();
        db_->begin_transaction();
        inTransaction_ = true;
        documentsSinceCommit_ = 0;
        textSinceCommit_ = 0;
        return true;
    } catch (const Xapian::Error& e) {
        Fail(e);
        error = failure_;
        return false;
    }
}

bool IndexWriter::Close(std::string& error) {
    if (!db_ || failed_) {
        error = failure_.empty() ? "database not open" : failure_;
        Discard();
        return false;
    }
    try {
        inTransaction_ = false;
        db_->commit_transaction();
        db_->close();
    } catch (const Xapian::Error& e) {
        Fail(e);
        error = failure_;
        Discard();
        return false;
    }
    db_.reset();
    return true;
}

void IndexWriter::Discard() noexcept {
    if (!db_) return;
    // The database is being given up; what was committed stays. Each step
    // is tried on its own, and nothing it throws leaves here: this runs in
    // the destructor too, perhaps while another exception unwinds.
    if (inTransaction_) {
        inTransaction_ = false;
        try {
            db_->cancel_transaction();
        } catch (...) {
        }
    }
    try {
        db_->close();
    } catch (...) {
    }
    db_.reset();
}
