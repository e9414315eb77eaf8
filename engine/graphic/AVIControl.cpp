// AVIControl: the cache of video streams by upper-cased file name.
#include "graphic/AVIControl.h"

#include <cstdio>

#include "graphic/VideoStream.h"
#include "io/FileNames.h"
#include "platform/MessageBox.h"

namespace quor::graphic {
namespace {

// ASCII only, whatever the locale: the names are the data's own bytes.
std::string UpperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

AVIControl::AVIControl(EngineDevice* device) : device(device) {}

AVIControl::~AVIControl() {
    ReleaseData();
}

VideoStream* AVIControl::OpenVideo(const std::string& name) {
    const std::string key = UpperCase(name);
    const auto found = streamIndex.find(key);
    if (found != streamIndex.end()) {
        return streams[found->second].get();
    }
    // The upper-cased name is the path; the data was made where file names
    // ignore letter case.
    const std::string path = io::FindFileIgnoringCase(key);
    auto stream = std::make_unique<VideoStream>(device);
    if (!stream->Open(path.empty() ? key : path)) {
        // The box names no reason; the log keeps it.
        std::fprintf(stderr, "AVIControl: %s\n", stream->getLastError().c_str());
        platform::ShowMessageBox(kVideoOpenErrorCaption, kVideoOpenErrorText,
                                 platform::MessageBoxButtons::Ok,
                                 platform::MessageBoxIcon::Warning);
        return nullptr;
    }
    streams.push_back(std::move(stream));
    streamIndex[key] = streams.size() - 1;
    return streams.back().get();
}

void AVIControl::ReleaseData() {
    for (auto& stream : streams) {
        stream->Close();
    }
    streams.clear();
    streamIndex.clear();
}

}  // namespace quor::graphic
