// IndexWriter: writes documents into one Xapian database in the layout of
// IndexSchema. The run opens it, then for each file calls BeginFile, lets an
// extractor deliver the file's text (IndexWriter is the TextSink), and ends
// with EndFile, or AbandonFile when the file is given up. Text is indexed as
// it arrives, a file whose text outgrows the segment size continues in a
// further document of the same path (which opens with the last words of the
// one before, so a phrase across the cut is found), and the database is committed in
// batches (each batch one Xapian transaction, so a stop can drop the batch in
// hand at once), so memory stays bounded. Xapian errors are caught here and turn
// into false results with a message; after one the writer refuses further
// work. Owned by the run; one thread.
#pragma once

#include <xapian.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "extract/TextSink.h"
#include "indexer/IndexerOptions.h"
#include "indexer/NoiseWordStopper.h"

class IndexWriter : public TextSink {
  public:
    // stopRequested is polled between pieces of text.
    IndexWriter(const IndexerOptions& options, std::function<bool()> stopRequested);
    // Gives up what was not committed, as Discard; never throws.
    ~IndexWriter() override;
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;

    // Opens the database in folder: a fresh one when create is set (an
    // existing index there is replaced), else the existing one or a new one.
    // An index locked by another writer is waited for (polling stopRequested
    // between tries); any other failure, including a lock that cannot be
    // taken at all, fails at once.
    bool Open(const std::string& folder, bool create, std::string& error);
    // The number of times Open found the index locked by another writer.
    int LockWaits() const { return lockWaits_; }

    void BeginFile(const std::string& path, int64_t size, int64_t modified);
    // Writes the file's last segment and removes segments an earlier
    // version of the file had beyond the new count.
    bool EndFile(std::string& error);
    // Drops what was written of the current file.
    bool AbandonFile(std::string& error);

    // Makes the documents written so far durable.
    bool Commit(std::string& error);
    // Commits and closes; the writer cannot be used afterwards.
    bool Close(std::string& error);
    // Closes without the documents written since the last commit: the index
    // stays as it was committed. The writer cannot be used afterwards.
    // Never throws, so it is safe while an exception unwinds.
    void Discard() noexcept;

    // TextSink
    void Type(std::string_view typeName) override { type_ = typeName; }
    void Title(std::string_view utf8) override;
    void Text(std::string_view utf8) override;
    bool Stopped() const override;

    int SegmentsOfFile() const { return segment_; }
    uint64_t DocumentsWritten() const { return documentsWritten_; }
    uint64_t TextBytes() const { return textBytesTotal_; }

  private:
    // Indexes text in the current segment; newText is false for the overlap
    // that repeats the end of the segment before.
    void Feed(std::string_view text, bool newText = true);
    // Keeps the end of the text fed so far, for the next segment's overlap.
    void KeepTail(std::string_view text);
    void WriteSegment();
    void NextSegment();
    void StartSegment();
    void CommitIfDue();
    void Fail(const Xapian::Error& e);

    IndexerOptions options_;
    std::function<bool()> stopRequested_;
    NoiseWordStopper stopper_;
    std::unique_ptr<Xapian::WritableDatabase> db_;
    Xapian::TermGenerator generator_;
    Xapian::Document document_;

    std::string path_;
    int64_t size_ = 0;
    int64_t modified_ = 0;
    std::string type_;
    std::string title_;
    std::string carry_;   // text after the last word boundary, not yet indexed
    std::string sample_;  // the start of the segment's text, for snippets
    std::string tail_;    // the end of the text fed so far, for the overlap
    std::size_t segmentBytes_ = 0;
    std::size_t overlapBytes_ = 0;  // of segmentBytes_, the overlap's
    int segment_ = 0;               // number of the segment being built

    std::size_t documentsSinceCommit_ = 0;
    std::size_t textSinceCommit_ = 0;
    uint64_t documentsWritten_ = 0;
    uint64_t textBytesTotal_ = 0;
    bool failed_ = false;
    bool inTransaction_ = false;
    int lockWaits_ = 0;
    std::string failure_;
};
