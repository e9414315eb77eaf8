// The video manager: opens each video file once, by name without regard to
// letter case, and keeps its stream until the manager is released. Material
// stages of the video type show these streams.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Api.h"
#include "core/IControl.h"

namespace quor {
class EngineDevice;
}

namespace quor::graphic {

class VideoStream;

// The box a video that cannot be opened brings up.
constexpr const char* kVideoOpenErrorCaption = "Error";
constexpr const char* kVideoOpenErrorText = "Failed To Open The AVI Stream";

class QUOR_API AVIControl : public IControl {
public:
    explicit AVIControl(EngineDevice* device);
    // Frees every stream still open.
    ~AVIControl() override;

    // The stream of that file, opened on the first request; every spelling
    // of the name that differs only in letter case gets the same stream. The
    // manager owns it until Release. When the file cannot be opened, shows
    // the "Failed To Open The AVI Stream" box and returns null; nothing is
    // remembered, so a later request tries again.
    VideoStream* OpenVideo(const std::string& name);

    std::size_t getStreamCount() const { return streams.size(); }

private:
    // Closes and frees every stream.
    void ReleaseData() override;

    EngineDevice* device;
    // In open order.
    std::vector<std::unique_ptr<VideoStream>> streams;
    // Upper-cased file name to index in streams.
    std::map<std::string, std::size_t> streamIndex;
};

}  // namespace quor::graphic
