// The sound manager: owns the audio system, creates sounds by file name and
// registers them under an identifier, plays them by identifier, creates
// sound geometry, and announces every new sound on its pipe 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Api.h"
#include "audio/AudioTypes.h"
#include "core/IControl.h"

namespace quor {
class EngineDevice;
}
namespace quor::audio {
class AudioSystem;
}

namespace quor::sound {

class Sound;
class SoundGeometry;

// The stamp CreateSound requires in SoundParameters::size: the record's
// size in the engine's original 32-bit interface. The record is larger on
// 64-bit Linux; the stamp stays 40 so callers keep working unchanged.
constexpr std::uint32_t kSoundParametersSize = 40;

// Filled by the caller of CreateSound.
struct QUOR_API SoundParameters {
    // Must be kSoundParametersSize (40).
    std::uint32_t size = kSoundParametersSize;
    // The name the sound is registered and played under; not empty.
    std::string identifier;
    // False plays the sound once.
    bool loop = false;
    // Positional, with an echo unit.
    bool is3D = false;
    // Decoded from disk while playing instead of loaded whole.
    bool stream = false;
    // Linear, 1.0 full scale; applied at every play, clamped to 0 to 1.
    float volume = 1.0f;
};

// What pipe 0 delivers for each new sound.
struct QUOR_API SoundAnnouncement {
    Sound* sound = nullptr;
    // The byte size of the sound object.
    std::uint32_t size = 0;
};

class QUOR_API SoundControl : public IControl {
public:
    // Modules are opaque to the engine, so the client says how one of its
    // modules receives an announcement.
    using Announcer = std::function<void(Module* module, const SoundAnnouncement& announcement)>;

    // Starts the audio system on the default output with 32 channels (the
    // dummy output when there is no sound card) and creates pipe 0. A
    // failure is not reported here: CreateSound then returns null.
    explicit SoundControl(EngineDevice* device);
    // The same on chosen options: offline systems mix only through
    // getAudioSystem()->mix(), for exact tests and tools.
    SoundControl(EngineDevice* device, const audio::SystemOptions& options);
    // Frees what Release did not.
    ~SoundControl() override;

    // Creates a sound and registers it under params.identifier; see
    // docs/audio.md for the rules. Returns null on a bad record (size not
    // 40, empty identifier) or when the file cannot be used, and then
    // registers nothing; *error, when given, says why. An identifier that
    // is already registered returns its sound, whatever the file name.
    Sound* CreateSound(std::string fileName, SoundParameters& params, std::string* error = nullptr);
    // Plays the sound registered under `identifier` relative to the
    // listener. Unknown identifiers and sounds still playing are left
    // alone.
    void PlayByID(std::string identifier);
    // Creates a geometry for up to `maxPolygons` polygons and `maxVertices`
    // vertices, owned by the manager, and stores it in *out (when out is
    // not null).
    void CreateSoundGeometry(SoundGeometry** out, int maxPolygons, int maxVertices);

    // The sound registered under `identifier`, or null.
    Sound* getSound(const std::string& identifier) const;
    std::size_t getSoundCount() const { return sounds.size(); }
    void setAnnouncer(Announcer announcer) { announce = std::move(announcer); }

    EngineDevice* getDevice() const { return device; }
    audio::AudioSystem* getAudioSystem() const { return system.get(); }

private:
    void ReleaseData() override;

    EngineDevice* device;
    std::unique_ptr<audio::AudioSystem> system;
    // Owned, in creation order.
    std::vector<Sound*> sounds;
    // Identifier (exact bytes) to index in `sounds`.
    std::map<std::string, std::size_t> identifiers;
    // Owned.
    std::vector<SoundGeometry*> geometries;
    Announcer announce;
};

}  // namespace quor::sound
