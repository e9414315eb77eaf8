/*
 * Validates a sound's parameter record, creates the sound on the owned audio system and registers
 * it under its identifier. It then passes a record of the new sound to each module of pipe 0
 * through the client's announcer. Sounds are kept as owned pointers in creation order, with a map
 * from identifier to index, and geometries sit in a separate owned vector. ReleaseData frees
 * sounds and geometries before releasing the audio system.
 */
#include "sound/SoundControl.h"

#include "audio/AudioSystem.h"
#include "sound/Sound.h"
#include "sound/SoundGeometry.h"

namespace quor::sound {

namespace {

// The channel count given to the audio system's init.
constexpr int kChannels = 32;

// Site numbers 1 to 3 mark which check failed. An empty identifier for "x.wav" gives
// "Sound->CreateSound (Line: 2)", a blank line, "File: 'x.wav'" and "Error: the identifier is
// empty".
std::string FailureText(int site, const std::string& fileName, const std::string& reason) {
    return "Sound->CreateSound (Line: " + std::to_string(site) + ")\n\nFile: '" + fileName +
           "'\nError: " + reason;
}

}  // namespace

SoundControl::SoundControl(EngineDevice* device) : SoundControl(device, audio::SystemOptions()) {}

SoundControl::SoundControl(EngineDevice* device, const audio::SystemOptions& options)
    : device(device), system(std::make_unique<audio::AudioSystem>()) {
    system->init(kChannels, options);
    system->set3DSettings(1.0f, 1.0f, 1.0f);
    AddPipe();
}

SoundControl::~SoundControl() {
    ReleaseData();
}

Sound* SoundControl::CreateSound(std::string fileName, SoundParameters& params,
                                 std::string* error) {
    // Both record checks come before the lookup, so a bad record fails even for an identifier that
    // is already registered.
    if (params.size != kSoundParametersSize) {
        setErrorBuffer(error, FailureText(1, fileName, "the parameter record's size is not 40"));
        return nullptr;
    }
    if (params.identifier.empty()) {
        setErrorBuffer(error, FailureText(2, fileName, "the identifier is empty"));
        return nullptr;
    }
    // The existing sound is returned untouched; this call's file name, flags and volume are
    // ignored.
    if (Sound* existing = getSound(params.identifier)) {
        return existing;
    }
    auto* sound = new Sound();
    std::string reason;
    if (!sound->Create(system.get(), fileName, params.loop, params.is3D, params.stream, &reason)) {
        // Deleted here because it was never registered, so ReleaseData would never reach it.
        delete sound;
        setErrorBuffer(
            error,
            FailureText(3, fileName, reason.empty() ? "the sound could not be created" : reason));
        return nullptr;
    }
    sound->setVolume(params.volume);
    sounds.push_back(sound);
    // The index is size minus 1. sounds is only appended to and is cleared together with the map,
    // so every stored index stays valid.
    identifiers[params.identifier] = sounds.size() - 1;
    // Nothing is announced unless pipe 0 exists and an announcer is set; each module on the pipe
    // receives the same record.
    if (Pipe* pipe = getPipe(0); pipe != nullptr && announce) {
        const SoundAnnouncement record{sound, static_cast<std::uint32_t>(sizeof(Sound))};
        for (Module* module : pipe->getModules()) {
            announce(module, record);
        }
    }
    return sound;
}

void SoundControl::PlayByID(std::string identifier) {
    if (Sound* sound = getSound(identifier)) {
        sound->Play(system.get());
    }
}

void SoundControl::CreateSoundGeometry(SoundGeometry** out, int maxPolygons, int maxVertices) {
    auto* geometry = new SoundGeometry(this, maxPolygons, maxVertices);
    geometries.push_back(geometry);
    if (out != nullptr) {
        *out = geometry;
    }
}

Sound* SoundControl::getSound(const std::string& identifier) const {
    const auto found = identifiers.find(identifier);
    return found != identifiers.end() ? sounds[found->second] : nullptr;
}

void SoundControl::ReleaseData() {
    // Sounds and geometry hold objects of the audio system: they go first.
    for (Sound* sound : sounds) {
        // The Sound destructor frees its audio objects as well; the system is still alive at this
        // point.
        sound->Stop();
        delete sound;
    }
    sounds.clear();
    identifiers.clear();
    for (SoundGeometry* geometry : geometries) {
        delete geometry;
    }
    geometries.clear();
    // The system object stays owned by the unique_ptr after release.
    if (system) {
        system->release();
    }
}

}  // namespace quor::sound
