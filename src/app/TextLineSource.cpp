// Line reading in blocks: the line ends are found with memchr over a block of text, and a line
// that runs past the block moves to the front before the next block is appended to it. A
// gzip-compressed file is inflated a block ahead on a thread of its own, so that the lines of
// one block are read while the next is inflated; its members are inflated one after the other,
// as bgzip and `cat a.gz b.gz` write them.
#include "app/TextLineSource.hpp"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <new>
#include <thread>

#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"

namespace zovek {

namespace {

/// The first read of a file, and every read of compressed bytes: a small file needs no more.
constexpr std::size_t kFirstRead = std::size_t{1} << 16;
/// The text block doubles from the first read's size up to this size, and beyond only for a
/// line that does not fit.
constexpr std::size_t kBlockSize = std::size_t{1} << 22;
/// The inflating thread hands the text over in blocks of this size, and inflates up to this
/// many blocks ahead of the reader: enough to go on while the lines of a few megabytes of text
/// go into the tables.
constexpr std::size_t kInflatedBlock = std::size_t{1} << 18;
constexpr std::size_t kBlocksAhead = 64;

/// zlib's window size with 16 added: a gzip header and trailer around the deflate data.
constexpr int kGzipWindowBits = 15 + 16;

/// Reads up to `size` bytes of `in`; fewer only at its end or on a failure.
std::size_t readStream(std::ifstream& in, char* into, std::size_t size) {
    in.read(into, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount());
}

}  // namespace

class TextBlockReader {
public:
    virtual ~TextBlockReader() = default;
    /// Copies the next bytes of the text into `into`: at most `size`, at least one unless the
    /// text has ended.
    virtual std::size_t read(char* into, std::size_t size) = 0;
    /// Once the text has ended: true when reading the file failed before its end.
    virtual bool failed() const = 0;
    /// Once the text has ended: why it ended before the file did, or empty.
    virtual std::string fault() const = 0;
};

namespace {

/// A plain text file: its bytes are the text.
class PlainBlocks final : public TextBlockReader {
public:
    explicit PlainBlocks(std::ifstream in) : in_(std::move(in)) {}

    std::size_t read(char* into, std::size_t size) override { return readStream(in_, into, size); }
    bool failed() const override { return in_.bad(); }
    std::string fault() const override { return ""; }

private:
    std::ifstream in_;
};

/// A gzip file, inflated on a thread of its own into a ring of blocks, which the reader empties
/// in turn, taking what is inflated without waiting for more. Only that thread touches the
/// file and the zlib stream until it ends; a block's memory comes when it is first filled.
class GzipBlocks final : public TextBlockReader {
public:
    /// `packed`, of kFirstRead bytes, holds the first `packedSize` bytes of the file, which
    /// `in` continues.
    GzipBlocks(std::ifstream in, std::unique_ptr<char[]> packed, std::size_t packedSize)
        : in_(std::move(in)), packed_(std::move(packed)) {
        if (inflateInit2(&stream_, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
        stream_.next_in = reinterpret_cast<Bytef*>(packed_.get());
        stream_.avail_in = static_cast<uInt>(packedSize);
        fileEnded_ = packedSize < kFirstRead;
        try {
            thread_ = std::thread([this] { inflateAhead(); });
        } catch (...) {
            inflateEnd(&stream_);
            throw;
        }
    }

    /// Stops the thread, which first ends the block it inflates.
    ~GzipBlocks() override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
        inflateEnd(&stream_);
    }

    GzipBlocks(const GzipBlocks&) = delete;
    GzipBlocks& operator=(const GzipBlocks&) = delete;

    std::size_t read(char* into, std::size_t size) override {
        std::size_t copied = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        while (copied < size && (copied == 0 || filled_ > emptied_)) {
            changed_.wait(lock, [this] { return filled_ > emptied_ || ended_; });
            if (filled_ == emptied_) {
                if (error_) std::rethrow_exception(error_);
                break;
            }
            const Block& block = blocks_[emptied_ % kBlocksAhead];
            lock.unlock();
            const std::size_t amount = std::min(size - copied, block.size - taken_);
            std::memcpy(into + copied, block.bytes.get() + taken_, amount);
            copied += amount;
            taken_ += amount;
            lock.lock();
            if (taken_ == block.size) {
                taken_ = 0;
                ++emptied_;
                changed_.notify_all();
            }
        }
        return copied;
    }

    bool failed() const override { return in_.bad(); }
    std::string fault() const override { return fault_; }

private:
    struct Block {
        std::unique_ptr<char[]> bytes;  ///< kInflatedBlock of them
        std::size_t size = 0;           ///< inflated bytes in it
    };

    /// The thread: fills the blocks in turn until the text ends, the reader stops it or an
    /// exception escapes, which the reader then throws.
    void inflateAhead() {
        try {
            for (;;) {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || filled_ - emptied_ < kBlocksAhead; });
                if (stop_) return;
                Block& block = blocks_[filled_ % kBlocksAhead];
                lock.unlock();
                if (!block.bytes) block.bytes.reset(new char[kInflatedBlock]);
                block.size = inflateInto(block.bytes.get(), kInflatedBlock);
                const bool last = block.size < kInflatedBlock;
                lock.lock();
                if (block.size > 0) ++filled_;
                ended_ = last;
                changed_.notify_all();
                if (last) return;
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            error_ = std::current_exception();
            ended_ = true;
            changed_.notify_all();
        }
    }

    /// Inflates members into `into` until it is full or the text ends; returns the amount.
    std::size_t inflateInto(char* into, std::size_t size) {
        stream_.next_out = reinterpret_cast<Bytef*>(into);
        stream_.avail_out = static_cast<uInt>(size);
        while (stream_.avail_out > 0) {
            if (stream_.avail_in == 0) {
                if (fileEnded_) {
                    // A failed read is reported as such once the lines before it are read.
                    if (inMember_ && !in_.bad()) {
                        fault_ = "the gzip-compressed text ends early (the file is truncated)";
                    }
                    break;
                }
                const std::size_t got = readStream(in_, packed_.get(), kFirstRead);
                fileEnded_ = got < kFirstRead;
                stream_.next_in = reinterpret_cast<Bytef*>(packed_.get());
                stream_.avail_in = static_cast<uInt>(got);
                continue;
            }
            if (!inMember_) {
                inflateReset(&stream_);
                inMember_ = true;
            }
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                inMember_ = false;
            } else if (status == Z_MEM_ERROR) {
                throw std::bad_alloc();
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                const char* reason = stream_.msg != nullptr ? stream_.msg : "not deflate data";
                fault_ = std::string("the gzip-compressed text is corrupt (") + reason + ")";
                break;
            }
        }
        return size - stream_.avail_out;
    }

    // The inflating thread's own, until it ends.
    std::ifstream in_;
    std::unique_ptr<char[]> packed_;  ///< compressed bytes read from the file, kFirstRead
    bool fileEnded_ = false;          ///< the file holds no bytes after those read
    z_stream stream_{};
    bool inMember_ = false;  ///< inside a gzip member, which must be read to its end
    std::string fault_;      ///< why the text ended early

    // Shared, under the mutex: blocks are filled and emptied in turn, filled_ - emptied_ of
    // them are full (up to kBlocksAhead); a block belongs to whoever those counts give it to.
    std::mutex mutex_;
    std::condition_variable changed_;
    Block blocks_[kBlocksAhead];
    std::size_t filled_ = 0;
    std::size_t emptied_ = 0;
    bool ended_ = false;  ///< no block follows the filled ones
    bool stop_ = false;   ///< the reader is gone
    std::exception_ptr error_;

    std::size_t taken_ = 0;  ///< the reader's place in the block it copies from
    std::thread thread_;
};

}  // namespace

TextLineSource::TextLineSource(const std::string& what, const std::string& path)
    : what_(what), path_(path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        throw ZovekError::withDetail("Unable to open the " + what, openFailureDetail(what, path));
    }
    text_.reset(new char[kFirstRead]);
    capacity_ = kFirstRead;
    const std::size_t got = readStream(in, text_.get(), capacity_);
    if (got >= 2 && text_[0] == '\x1f' && text_[1] == '\x8b') {
        blocks_ = std::make_unique<GzipBlocks>(std::move(in), std::move(text_), got);
        text_.reset(new char[kFirstRead]);
    } else {
        blocks_ = std::make_unique<PlainBlocks>(std::move(in));
        end_ = got;
    }
}

TextLineSource::~TextLineSource() = default;

bool TextLineSource::nextLine(std::string_view& line) {
    for (;;) {
        const char* text = text_.get();
        if (const void* found = std::memchr(text + searched_, '\n', end_ - searched_)) {
            const auto lineEnd = static_cast<std::size_t>(static_cast<const char*>(found) - text);
            line = std::string_view(text + begin_, lineEnd - begin_);
            begin_ = searched_ = lineEnd + 1;
            break;
        }
        searched_ = end_;
        if (atEnd_) {
            const std::string fault = blocks_->fault();
            if (!fault.empty()) {
                throw ZovekError("ERROR! In the " + what_ + " " + path_ + ", line " +
                                 std::to_string(lineNumber_ + 1) + ": " + fault);
            }
            if (begin_ == end_) return false;
            line = std::string_view(text + begin_, end_ - begin_);
            begin_ = searched_ = end_;
            break;
        }
        refill();
    }
    line = withoutFinalCarriageReturn(line);
    ++lineNumber_;
    return true;
}

bool TextLineSource::readFailed() const { return blocks_->failed(); }

void TextLineSource::refill() {
    if (begin_ > 0) {
        std::memmove(text_.get(), text_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        searched_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_ || capacity_ < kBlockSize) {
        std::unique_ptr<char[]> larger(new char[2 * capacity_]);
        std::memcpy(larger.get(), text_.get(), end_);
        text_ = std::move(larger);
        capacity_ *= 2;
    }
    const std::size_t room = capacity_ - end_;
    const std::size_t got = blocks_->read(text_.get() + end_, room);
    end_ += got;
    atEnd_ = got == 0;
}

}  // namespace zovek
