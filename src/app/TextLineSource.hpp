// A text file read line by line in large blocks, plain or gzip-compressed: the two magic bytes
// 1f 8b that start every gzip file tell which, whatever the file's name. The file is only ever
// read forward, so a pipe or a FIFO serves as well as a regular file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zovek {

/// The bytes of the text, plain or inflated (TextLineSource.cpp).
class TextBlockReader;

class TextLineSource {
public:
    /// Opens `path`, which the messages call the `what` ("input file"). Throws ZovekError
    /// "Unable to open the <what>", with the system's reason as its detail, when it cannot.
    TextLineSource(const std::string& what, const std::string& path);
    ~TextLineSource();

    TextLineSource(const TextLineSource&) = delete;
    TextLineSource& operator=(const TextLineSource&) = delete;

    /// The next line, without its line feed and without one carriage return right before it
    /// (or ending the last line), as `readTextLine` reads it; valid until the next call. False
    /// at the end of the text, or when the file could not be read further (`readFailed`).
    /// Throws ZovekError naming the file and the line reached when the gzip-compressed text
    /// ends early or is corrupt.
    bool nextLine(std::string_view& line);

    /// The number of the line returned last, from 1.
    std::size_t lineNumber() const { return lineNumber_; }

    /// Once `nextLine` returned false: true when reading the file failed before its end.
    bool readFailed() const;

private:
    /// Appends more text after the unread part, which moves to the front first; sets `atEnd_`
    /// when there is no more.
    void refill();

    std::string what_;
    std::string path_;
    std::unique_ptr<TextBlockReader> blocks_;
    /// Text of the file, [begin_, end_) not returned yet, left uninitialised beyond end_: the
    /// block of a small file touches little memory.
    std::unique_ptr<char[]> text_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t searched_ = 0;  ///< [begin_, searched_) holds no line feed
    bool atEnd_ = false;        ///< no text follows end_
    std::size_t lineNumber_ = 0;
};

}  // namespace zovek
