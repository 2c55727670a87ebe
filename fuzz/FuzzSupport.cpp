// The scratch folder, file helpers, input splitting and conversion checks of the fuzz targets.
#include "FuzzSupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "app/DataFileReader.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"

namespace zovek_fuzz {

namespace {

namespace fs = std::filesystem;

/// A folder of its own for every process, so that parallel fuzzing jobs never share files.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zovek-fuzz-XXXXXX";
        // mkdtemp overwrites the six X's in place, so `pattern` holds the real folder name only
        // after this call and is copied to `path_` afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("zovek fuzz: cannot create a scratch folder");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The overload taking an error code reports a failed removal there instead of throwing out
        // of a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

const ScratchFolder& scratchFolder() {
    // Built on the first call and destroyed at normal exit; std::abort runs no destructors, so a
    // broken invariant leaves the folder on disk.
    static const ScratchFolder folder;
    return folder;
}

}  // namespace

std::string scratchPath(const std::string& name) { return scratchFolder().path() + "/" + name; }

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush pushes buffered bytes out so that a late write error shows here; a failed open is
    // caught too, since the stream stays in its failed state.
    if (!out.flush()) {
        std::cerr << "zovek fuzz: cannot write " << path << '\n';
        std::abort();
    }
}

void writeInputFiles(const std::vector<std::string>& paths,
                     const std::vector<std::string>& pieces) {
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (k < pieces.size()) {
            writeFile(paths[k], pieces[k]);
        } else {
            // The result is ignored because the file may well be absent already. With three
            // inputs, two outputs and two pieces, paths 2, 3 and 4 are removed.
            std::remove(paths[k].c_str());
        }
    }
}

void checkConversion(bool converted, zovek::DataTypeOption type, std::size_t inputFiles,
                     const std::string& dataFile, const std::string& traductionFile) {
    std::error_code ignored;
    if (!converted) {
        const auto entries = fs::directory_iterator(scratchFolder().path());
        // The count works because the outputs were removed before the run: each piece is one file,
        // so two pieces must leave exactly two entries.
        if (static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries))) !=
            inputFiles) {
            invariantBroken("a stopped conversion left a file behind");
        }
        return;
    }
    if (!fs::exists(dataFile, ignored) || !fs::exists(traductionFile, ignored)) {
        invariantBroken("a conversion without both of its files");
    }
    // The reader takes its file and data type from the global settings, so nothing the conversion
    // left there may carry over.
    resetGlobals();
    zovek::settings.inFile = dataFile;
    zovek::settings.dataTypeOption = type;
    std::string refusal;
    try {
        zovek::readInputFile();
        return;
    } catch (const zovek::ZovekError& error) {
        refusal = error.what();
    }
    // A continuous trait is the phenotype text as written, which need not be a number, and a
    // file without individuals holds no subject; binary traits are always written as 0 or 1.
    std::ifstream in(dataFile);
    std::string line;
    // The first getline takes the header, the second succeeds only if another line follows it.
    const bool anyIndividual = std::getline(in, line) && std::getline(in, line);
    if (type == zovek::DataTypeOption::Binary && anyIndividual) {
        invariantBroken("the analysis refuses a converted binary data file: " + refusal);
    }
}

std::vector<std::string> splitAtNul(std::string_view bytes, std::size_t maxPieces) {
    std::vector<std::string> pieces;
    // The `+ 1` keeps a place for the rest: with `maxPieces` 3, a NUL b NUL c NUL d gives "a", "b"
    // and "c NUL d". Empty input gives one empty piece, never an empty list.
    while (pieces.size() + 1 < maxPieces) {
        const std::size_t nul = bytes.find('\0');
        if (nul == std::string_view::npos) break;
        pieces.emplace_back(bytes.substr(0, nul));
        bytes.remove_prefix(nul + 1);
    }
    pieces.emplace_back(bytes);
    return pieces;
}

void resetGlobals() {
    zovek::settings = zovek::RunSettings{};
    zovek::tables = zovek::InputTables{};
}

void invariantBroken(const std::string& what) {
    std::cerr << "zovek fuzz: invariant broken: " << what << std::endl;
    std::abort();
}

}  // namespace zovek_fuzz
