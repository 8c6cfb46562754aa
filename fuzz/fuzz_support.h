// What the fuzz targets share: splitting an input into its leading
// parameter lines and the rest, a private scratch folder, and a Qt
// application on the offscreen platform for the targets that need one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzsupport {

// Inputs are "parameter lines, then the document": the seeds then read like
// the files they stand for, and a mutation of a parameter stays one.
struct Lines {
    std::string_view rest;
    explicit Lines(const uint8_t* data, size_t size) : rest(reinterpret_cast<const char*>(data), size) {}
    // The next line without its '\n'; empty once the input is used up.
    std::string_view Next() {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return line;
    }
};

// A folder of this process's own under TMPDIR (or /tmp), made once: the
// file-based targets write their inputs there, and parallel fuzzers never
// share one.
const std::string& ScratchFolder();

// A QGuiApplication on the offscreen platform, made once, and the layer's
// message boxes answered silently with OK.
void InitializeOffscreenQt();
void AnswerMessageBoxesSilently();

}  // namespace fuzzsupport
