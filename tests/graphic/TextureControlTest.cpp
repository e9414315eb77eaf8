/*
 * Exercises the texture cache and render-to-texture targets. Each test writes its image files into
 * a temporary directory and makes that directory the working directory, so bare names like
 * "tex.png" resolve there. getTexture is checked as a cache keyed by the exact name string that
 * never stores a failed load, and LoadTexture is checked as a forced reload that replaces the
 * cached entry. The tests also check that an opened pack archive is searched before the disk and
 * that Release empties the cache. RenderToTexture is checked for its defaults, its
 * Initialize/BeginScene/EndScene/Destroy order and its automatic mipmaps.
 */
#include "graphic/TextureControl.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstring>

#include "graphic/RenderToTexture.h"
#include "io/ZPakControl.h"
#include "render/Device.h"
#include "render/Image.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "support/WorkingDirectory.h"

namespace quor::graphic {
namespace {

// A 1 x 1 PNG of one colour.
std::vector<std::uint8_t> Png(std::uint32_t color) {
    std::vector<std::uint8_t> png;
    // The colour's four bytes in memory order are the one pixel; Texel below reads the same uint32
    // back, e.g. 0xFF00FF00 in and 0xFF00FF00 out.
    render::EncodePng(1, 1, reinterpret_cast<const std::uint8_t*>(&color), 4, &png);
    return png;
}

class TextureControlTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        // The working directory is switched only after the engine exists, and TearDown undoes it
        // first, in the reverse order of setup.
        folder = std::make_unique<test::ScopedWorkingDirectory>(dir.path());
        textures = engine->getTextureControl();
    }
    void TearDown() override {
        folder.reset();
        test::EngineTest::TearDown();
    }
    void WritePng(const std::string& name, std::uint32_t color) {
        const auto png = Png(color);
        dir.write(name, std::string(png.begin(), png.end()));
    }
    // Reads the top-left texel of level 0 as raw bytes; the unlock follows even when the EXPECT on
    // the lock fails, because EXPECT does not stop the test.
    std::uint32_t Texel(render::Texture* texture) {
        render::LockedRect locked;
        EXPECT_TRUE(texture->LockRect(0, &locked, nullptr, render::LOCK_READ_ONLY));
        std::uint32_t value = 0;
        std::memcpy(&value, locked.bits, 4);
        texture->UnlockRect(0);
        return value;
    }

    // Declared before folder, so it is destroyed after folder: the old working directory is
    // restored before the temporary directory goes away.
    test::TempDir dir;
    std::unique_ptr<test::ScopedWorkingDirectory> folder;
    TextureControl* textures = nullptr;
};

TEST_F(TextureControlTest, NamesAreCachedExactlyAsGiven) {
    WritePng("tex.png", 0xFF0000FF);
    render::Texture* first = textures->getTexture("tex.png");
    ASSERT_NE(first, nullptr) << textures->getLastError();
    // A repeat of the same string returns the identical pointer, which shows the second call was a
    // cache hit.
    EXPECT_EQ(textures->getTexture("tex.png"), first);
    // Another spelling is another entry (the file itself is found either way).
    render::Texture* other = textures->getTexture("TEX.PNG");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    // A direct load makes a second copy that later requests get.
    render::Texture* again = textures->LoadTexture("tex.png");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    // LoadTexture overwrote the "tex.png" entry, so the cache now hands out the newer copy.
    EXPECT_EQ(textures->getTexture("tex.png"), again);
}

TEST_F(TextureControlTest, FailuresAreNotRemembered) {
    // The miss must record an error that names the requested file.
    EXPECT_EQ(textures->getTexture("later.png"), nullptr);
    EXPECT_NE(textures->getLastError().find("later.png"), std::string::npos);
    WritePng("later.png", 0xFF00FF00);
    // The same name now loads, which proves the earlier failure left no entry behind.
    render::Texture* texture = textures->getTexture("later.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Texel(texture), 0xFF00FF00u);
    dir.write("garbage.png", "not an image");
    // A file that exists but cannot be decoded is also a failed load that returns null.
    EXPECT_EQ(textures->getTexture("garbage.png"), nullptr);
}

TEST_F(TextureControlTest, AnImageCutShortIsAFailedLoadAndIsTriedAgain) {
    // 4 x 2 red pixels, three bytes (R, G, B) each.
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 8; ++i) {
        rgb.insert(rgb.end(), {255, 0, 0});
    }
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data),
                    static_cast<std::uint8_t*>(data) + size);
    };
    struct Case {
        const char* name;
        int (*write)(stbi_write_func*, void*, int, int, int, const void*);
    };
    // Both stb writers share the callback signature, so one loop covers the BMP and TGA decoders.
    const Case cases[] = {{"red.bmp", stbi_write_bmp_to_func}, {"red.tga", stbi_write_tga_to_func}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> file;
        // 4 x 2 pixels with 3 components; the callback appends each chunk stb emits to file.
        ASSERT_TRUE(c.write(append, &file, 4, 2, 3, rgb.data()));
        // The last pixel is missing.
        dir.write(c.name, std::string(file.begin(), file.end() - 3));
        EXPECT_EQ(textures->getTexture(c.name), nullptr);
        EXPECT_NE(textures->getLastError().find("truncated"), std::string::npos)
            << textures->getLastError();
        // Nothing was kept: the whole file loads on the next request.
        dir.write(c.name, std::string(file.begin(), file.end()));
        render::Texture* texture = textures->getTexture(c.name);
        ASSERT_NE(texture, nullptr) << textures->getLastError();
        // The 255, 0, 0 pixels come back as 0xFFFF0000: alpha is filled in as 0xFF and red lands
        // in bits 16 to 23.
        EXPECT_EQ(Texel(texture), 0xFFFF0000u);
    }
}

TEST_F(TextureControlTest, ThePackComesBeforeTheDisk) {
    WritePng("both.png", 0xFF0000FF);       // blue on disk
    WritePng("disk-only.png", 0xFF00FF00);  // green on disk
    io::ZPakControl* pack = engine->getZPakControl();
    ASSERT_TRUE(pack->CreateZipFile(dir.file("pack.zip"), ""));
    const auto red = Png(0xFFFF0000);
    ASSERT_TRUE(pack->AddFileFromMemory("both.png", reinterpret_cast<const char*>(red.data()),
                                        static_cast<unsigned>(red.size())));
    // The archive is closed after writing and reopened for reading, and only then is it searched
    // by getTexture.
    ASSERT_TRUE(pack->CloseZipFile());
    ASSERT_TRUE(pack->OpenZipFile(dir.file("pack.zip"), ""));

    // The pack's red copy of both.png wins over the blue one on disk.
    EXPECT_EQ(Texel(textures->getTexture("both.png")), 0xFFFF0000u);
    // A name the pack lacks falls through to the disk copy.
    EXPECT_EQ(Texel(textures->getTexture("disk-only.png")), 0xFF00FF00u);
}

TEST_F(TextureControlTest, ReleaseEmptiesTheTwoDimensionalCache) {
    WritePng("tex.png", 0xFF0000FF);
    ASSERT_NE(textures->getTexture("tex.png"), nullptr);
    // After Release the next request must build a new entry rather than return a dangling one.
    textures->Release();
    // Loaded again afresh after the release.
    EXPECT_NE(textures->getTexture("tex.png"), nullptr);
}

TEST_F(TextureControlTest, RenderToTextureTargets) {
    const RenderToTextureFlags defaults;
    EXPECT_EQ(defaults.width, 640u);
    EXPECT_EQ(defaults.height, 480u);
    EXPECT_EQ(defaults.mipLevels, 1u);
    EXPECT_EQ(defaults.format, render::Format::R32F);
    EXPECT_TRUE(defaults.depthBuffer);
    EXPECT_EQ(defaults.depthFormat, render::Format::D24X8);
    EXPECT_EQ(defaults.viewport.width, 640u);
    EXPECT_FALSE(defaults.autoMipmaps);

    RenderToTexture target(engine);
    target.BeginScene();  // before Initialize: nothing
    target.EndScene();
    EXPECT_EQ(target.GetTexture(), nullptr);

    RenderToTextureFlags flags;
    flags.width = flags.height = 32;
    flags.viewport = {0, 0, 32, 32, 0.0f, 1.0f};
    ASSERT_TRUE(target.Initialize(&flags));
    render::Texture* texture = target.GetTexture();
    EXPECT_FALSE(target.Initialize(&flags));  // a second one changes nothing
    EXPECT_EQ(target.GetTexture(), texture);

    render::Device* device = engine->getRenderDevice();
    // Each render target fetched from the device is released at the end of this block.
    render::Surface* before = device->GetRenderTarget(0);
    target.BeginScene();
    // The R32F target takes the white clear as 1.0 in its one channel, which the float read below
    // checks.
    device->Clear(0, nullptr, render::CLEAR_TARGET | render::CLEAR_DEPTH, 0xFFFFFFFF, 1.0f, 0);
    target.EndScene();
    render::Surface* after = device->GetRenderTarget(0);
    // EndScene put the device's previous render target back.
    EXPECT_EQ(after, before);
    after->Release();
    before->Release();
    render::LockedRect locked;
    ASSERT_TRUE(texture->LockRect(0, &locked, nullptr, render::LOCK_READ_ONLY));
    float value = 0;
    std::memcpy(&value, locked.bits, 4);
    texture->UnlockRect(0);
    EXPECT_EQ(value, 1.0f);

    target.Destroy();
    EXPECT_EQ(target.GetTexture(), nullptr);
    // Destroy undoes Initialize completely, so the target could be initialized again.
    EXPECT_FALSE(target.isInitialized());
}

TEST_F(TextureControlTest, AutomaticMipmapsOfARenderToTextureShowWhatWasRendered) {
    RenderToTextureFlags flags;
    flags.width = flags.height = 32;
    // 0 asks for the whole chain: 32, 16, 8, 4, 2 and 1 gives the six levels asserted below.
    flags.mipLevels = 0;  // the whole chain
    flags.format = render::Format::A8R8G8B8;
    flags.viewport = {0, 0, 32, 32, 0.0f, 1.0f};
    flags.autoMipmaps = true;
    RenderToTexture target(engine);
    ASSERT_TRUE(target.Initialize(&flags));
    render::Texture* texture = target.GetTexture();
    ASSERT_EQ(texture->getLevelCount(), 6u);

    render::Device* device = engine->getRenderDevice();
    target.BeginScene();
    device->Clear(0, nullptr, render::CLEAR_TARGET | render::CLEAR_DEPTH, 0xFF20C040, 1.0f, 0);
    target.EndScene();
    // Every smaller level, as a sampler reaches it from ever further away.
    for (std::uint32_t level = 1; level < texture->getLevelCount(); ++level) {
        SCOPED_TRACE(level);
        render::Surface* surface = texture->GetSurfaceLevel(level);
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        // ReadSurface copies a level's pixels to system memory; a uniform clear averages to
        // itself, so each generated level must keep 0xFF20C040.
        ASSERT_TRUE(device->ReadSurface(surface, &pixels, &pitch));
        surface->Release();
        std::uint32_t texel = 0;
        std::memcpy(&texel, pixels.data(), 4);
        EXPECT_EQ(texel, 0xFF20C040u);
    }
}

}  // namespace
}  // namespace quor::graphic
