// The C library's exp and log as the fast engine calls them: the very functions that std::exp
// and std::log end in, reached without the wrapper around them that only sets errno (the
// engine never reads errno), so every result has the bits of std::exp and std::log.
#pragma once

namespace zovek {

/// A function of one double.
using MathFunction = double (*)(double);

/// The library's exp and log, resolved once per process.
struct LibraryMath {
    MathFunction exp;
    MathFunction log;
};

/// The functions behind std::exp and std::log where the C library offers them on their own,
/// else functions calling std::exp and std::log.
const LibraryMath& libraryMath();

}  // namespace zovek
