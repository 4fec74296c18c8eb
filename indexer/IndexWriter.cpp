#include "indexer/IndexWriter.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "indexer/IndexSchema.h"
#include "indexer/LongWordCutter.h"
#include "platform/NetworkShares.h"
#include "platform/Utf8.h"

namespace {

// Text without white space longer than this is indexed as it stands rather
// than held back for the rest of its word.
constexpr std::size_t kMaxCarryBytes = 64 * 1024;

// A segment after the first opens with the last words of the one before, so
// a phrase across the cut is whole in one of them: this many bytes at most,
// and never more than an eighth of a segment.
constexpr std::size_t kOverlapBytes = 4 * 1024;

// The length of the longest prefix of text, at most limit bytes, that ends
// in white space; 0 when there is none.
std::size_t LastBoundary(const std::string& text, std::size_t limit) {
    for (std::size_t i = std::min(limit, text.size()); i > 0; --i) {
        char c = text[i - 1];
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') return i;
    }
    return 0;
}

// The name after the last separator; in a network path (\\server\share\...)
// "\" separates too.
std::string FileName(const std::string& path) {
    std::size_t slash = path.find_last_of(NetworkShares::IsNetworkPath(path.c_str()) ? "/\\" : "/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

IndexWriter::IndexWriter(const IndexerOptions& options, std::function<bool()> stopRequested)
    : options_(options),
      stopRequested_(std::move(stopRequested)),
      stopper_(options.noiseWords, !options.indexNumbers) {
    if (options_.stemLanguage != "none" && !options_.stemLanguage.empty()) {
        try {
            generator_.set_stemmer(Xapian::Stem(options_.stemLanguage));
            generator_.set_stemming_strategy(Xapian::TermGenerator::STEM_SOME);
        } catch (const Xapian::Error&) {
            options_.stemLanguage = "none";
        }
    } else {
        options_.stemLanguage = "none";
    }
    if (stopper_.IsActive()) {
        generator_.set_stopper(&stopper_);
        generator_.set_stopper_strategy(Xapian::TermGenerator::STOP_ALL);
    }
    if (options_.maxWordLength > 0) generator_.set_max_word_length(options_.maxWordLength);
    // Text in Chinese, Japanese or Korean has no spaces between its words;
    // n-grams make its words and the parts of a run findable.
    generator_.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
}

IndexWriter::~IndexWriter() {
    Discard();
}

namespace {
// How long a locked index is waited for: 100 ms a try.
constexpr int kLockAttempts = 300;

// Xapian reports every failure to take the lock as a DatabaseLockError: one
// held by another writer, but also a lock file that cannot be made or a file
// system without locks. Only the first passes with time.
bool HeldByAnotherWriter(const Xapian::DatabaseLockError& e) {
    const std::string& message = e.get_msg();
    const std::string held = "already locked";
    return message.size() >= held.size() &&
           message.compare(message.size() - held.size(), held.size(), held) == 0;
}
}  // namespace

bool IndexWriter::Open(const std::string& folder, bool create, std::string& error) {
    try {
        int flags = create ? Xapian::DB_CREATE_OR_OVERWRITE : Xapian::DB_CREATE_OR_OPEN;
        // An indexer left running by a starter that was killed may still
        // hold the index for a moment while it stops; wait for it rather
        // than fail the rebuild.
        for (int attempt = 0;; ++attempt) {
            try {
                db_ = std::make_unique<Xapian::WritableDatabase>(folder, flags);
                break;
            } catch (const Xapian::DatabaseLockError& e) {
                if (!HeldByAnotherWriter(e)) throw;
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
    return failed_ || stopRequested_();
}

void IndexWriter::BeginFile(const std::string& path, int64_t size, int64_t modified) {
    path_ = path;
    size_ = size;
    modified_ = modified;
    type_ = IndexSchema::kTypeBinary;
    title_.clear();
    carry_.clear();
    tail_.clear();
    segment_ = 0;
    StartSegment();
}

void IndexWriter::StartSegment() {
    document_ = Xapian::Document();
    generator_.set_document(document_);
    generator_.set_termpos(0);
    sample_.clear();
    segmentBytes_ = 0;
    overlapBytes_ = 0;
}

void IndexWriter::Title(std::string_view utf8) {
    if (utf8.empty()) return;
    std::size_t n = Utf8::ValidPrefix(utf8.substr(0, Utf8::BoundaryAtOrBefore(utf8, 1024)));
    title_.assign(utf8.substr(0, n));
}

void IndexWriter::Text(std::string_view utf8) {
    if (failed_ || utf8.empty()) return;
    carry_.append(utf8);
    for (;;) {
        std::size_t room = options_.segmentTextBytes > segmentBytes_
                               ? options_.segmentTextBytes - segmentBytes_
                               : 1;
        if (carry_.size() <= room) {
            // Index up to the last word boundary; keep the rest for the next piece.
            std::size_t cut = LastBoundary(carry_, carry_.size());
            if (cut == 0 && carry_.size() >= kMaxCarryBytes)
                cut = Utf8::BoundaryAtOrBefore(carry_, carry_.size());
            if (cut > 0) {
                Feed(std::string_view(carry_).substr(0, cut));
                carry_.erase(0, cut);
            }
            return;
        }
        // The segment fills up: end it at the last word boundary that fits.
        std::size_t cut = LastBoundary(carry_, room);
        if (cut == 0) cut = std::max<std::size_t>(Utf8::BoundaryAtOrBefore(carry_, room), 1);
        Feed(std::string_view(carry_).substr(0, cut));
        carry_.erase(0, cut);
        if (failed_) return;
        NextSegment();
    }
}

void IndexWriter::Feed(std::string_view text, bool newText) {
    if (failed_ || text.empty()) return;
    if (newText) KeepTail(text);
    if (sample_.size() < IndexSchema::kSampleBytes)
        sample_.append(text.substr(0, IndexSchema::kSampleBytes - sample_.size()));
    try {
        if (LongWordCutter::MayHoldLongWord(text, options_.maxWordLength)) {
            generator_.index_text(LongWordCutter::Cut(text, options_.maxWordLength));
        } else {
            generator_.index_text(Xapian::Utf8Iterator(text.data(), text.size()));
        }
    } catch (const Xapian::Error& e) {
        Fail(e);
        return;
    }
    segmentBytes_ += text.size();
    if (newText) textBytesTotal_ += text.size();
}

void IndexWriter::KeepTail(std::string_view text) {
    std::size_t keep = std::min(kOverlapBytes, options_.segmentTextBytes / 8);
    if (keep == 0) return;
    if (text.size() >= keep) {
        tail_.assign(text.substr(text.size() - keep));
    } else {
        tail_.append(text);
        if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
    }
    // Whole characters only: the tail is indexed again as text.
    std::size_t lead = 0;
    while (lead < tail_.size() && (static_cast<unsigned char>(tail_[lead]) & 0xC0) == 0x80) ++lead;
    tail_.erase(0, lead);
}

void IndexWriter::NextSegment() {
    WriteSegment();
    ++segment_;
    StartSegment();
    // The overlap starts at a word: drop the part of a word the tail was cut in.
    std::string overlap;
    overlap.swap(tail_);
    std::size_t start = overlap.find_first_of(" \n\t\r");
    if (start == std::string::npos) return;
    std::string_view words = std::string_view(overlap).substr(start + 1);
    Feed(words, false);
    overlapBytes_ = segmentBytes_;
}

void IndexWriter::WriteSegment() {
    if (failed_) return;
    try {
        std::string title = title_.empty() ? FileName(path_) : title_;
        generator_.increase_termpos();
        std::string titleWords = LongWordCutter::Cut(title, options_.maxWordLength);
        generator_.index_text(titleWords, 1, IndexSchema::kPrefixTitle);
        generator_.index_text(titleWords);
        generator_.increase_termpos();
        generator_.index_text(LongWordCutter::Cut(path_, options_.maxWordLength), 1,
                              IndexSchema::kPrefixPath);
        document_.add_boolean_term(std::string(IndexSchema::kPrefixType) + type_);
        std::string unique = IndexSchema::UniqueTerm(path_, segment_);
        document_.add_boolean_term(unique);
        document_.add_value(IndexSchema::kValuePath, path_);
        document_.add_value(IndexSchema::kValueTitle, title);
        document_.add_value(IndexSchema::kValueSize,
                            Xapian::sortable_serialise(static_cast<double>(size_)));
        document_.add_value(IndexSchema::kValueModified,
                            Xapian::sortable_serialise(static_cast<double>(modified_)));
        document_.add_value(IndexSchema::kValueSegment, std::to_string(segment_));
        document_.add_value(IndexSchema::kValueType, type_);
        std::size_t keep = Utf8::BoundaryAtOrBefore(sample_, IndexSchema::kSampleBytes);
        document_.set_data(sample_.substr(0, keep));
        db_->replace_document(unique, document_);
        ++documentsWritten_;
        ++documentsSinceCommit_;
        textSinceCommit_ += segmentBytes_;
    } catch (const Xapian::Error& e) {
        Fail(e);
        return;
    }
    CommitIfDue();
}

void IndexWriter::CommitIfDue() {
    if (documentsSinceCommit_ < options_.commitDocuments &&
        textSinceCommit_ < options_.commitTextBytes)
        return;
    std::string ignored;
    Commit(ignored);
}

bool IndexWriter::EndFile(std::string& error) {
    if (!failed_) {
        // What is left is shorter than a segment's room or has no boundary.
        std::string rest;
        rest.swap(carry_);
        if (segmentBytes_ + rest.size() > options_.segmentTextBytes &&
            segmentBytes_ > overlapBytes_)
            NextSegment();
        Feed(rest);
        // A file whose text ended exactly at a segment boundary already has
        // all its text written; a further segment of the overlap alone would
        // only repeat it.
        if (segment_ == 0 || segmentBytes_ > overlapBytes_) {
            WriteSegment();
            ++segment_;
        }
    }
    if (!failed_) {
        try {
            for (int k = segment_;; ++k) {
                std::string stale = IndexSchema::UniqueTerm(path_, k);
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
    if (!failed_) {
        try {
            for (int k = 0; k < segment_; ++k)
                db_->delete_document(IndexSchema::UniqueTerm(path_, k));
        } catch (const Xapian::Error& e) {
            Fail(e);
        }
    }
    segment_ = 0;
    carry_.clear();
    tail_.clear();
    StartSegment();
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
