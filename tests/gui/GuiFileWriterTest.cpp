// The GUI file writer and its text description: the exact bytes of every
// record kind, and the parser's readings and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/wait.h>

#include "formats/GuiFile.h"
#include "support/TempDir.h"

namespace quor::formats {
namespace {

// Little-endian helpers to spell expected bytes by hand.
std::string U32(std::uint32_t value) {
    // Emits the four bytes lowest first, so U32(0x1FF) spells FF 01 00 00.
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return out;
}

std::string F32(float value) {
    std::uint32_t bits = 0;
    // memcpy copies the float's stored bit pattern rather than converting its value, so F32(1.0f)
    // does not produce U32(1).
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

std::string Str(const std::string& text) {
    // Strings are a U32 byte count followed by the raw bytes with no terminator, so Str("hi") is
    // six bytes: 02 00 00 00 then 'h' 'i'.
    return U32(static_cast<std::uint32_t>(text.size())) + text;
}

// Every encoded file starts with this length-prefixed tag, as both writer tests expect.
const std::string kHeader = Str("QUI_EDITOR_EXPORT");

std::string Rect() {
    // Matches the x, y, width and height that Control sets, in that order, so a payload shows the
    // writer's field order.
    return F32(0.25f) + F32(0.5f) + F32(0.125f) + F32(1.0f);
}

// Each field gets a distinct value so an expected payload reveals exactly which fields a record
// type writes and in what order.
GuiControlRecord Control(std::int32_t type) {
    GuiControlRecord control;
    control.type = type;
    control.flagA = 0;
    control.flagB = 1;
    control.x = 0.25f;
    control.y = 0.5f;
    control.width = 0.125f;
    control.height = 1.0f;
    control.texture = "t.png";
    control.downTexture = "d.png";
    control.name = "c";
    control.parent = "p";
    control.font = "f";
    control.text = "hi";
    // 0x1FF does not fit in a byte, so the expected U32(0x1FF) shows that colours are written as
    // four full bytes.
    control.color[0] = 0x1FF;
    control.color[1] = 2;
    control.color[2] = 3;
    for (std::uint32_t i = 0; i < 6; ++i) {
        // The six list colours become 10 to 15, which the list box payload expects in slot order.
        control.listColors[i] = 10 + i;
    }
    return control;
}

// Pairs a record type with the exact bytes the writer must emit after that record's fixed header.
struct RecordCase {
    std::int32_t type;
    std::string payload;  // what follows the 12-byte header
};

class GuiFileWriterRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(GuiFileWriterRecord, WritesTheFieldsOfItsTypeInFileOrder) {
    GuiFile file;
    file.controls.push_back(Control(GetParam().type));
    // The layout is the tag, three counts (controls 1, scenes 0, fonts 0), then the record's type,
    // flagA (0) and flagB (1) as the 12-byte header, then the payload.
    const std::string expected = kHeader + U32(1) + U32(0) + U32(0) +
                                 U32(static_cast<std::uint32_t>(GetParam().type)) + U32(0) +
                                 U32(1) + GetParam().payload;
    EXPECT_EQ(EncodeGuiFile(file), expected);
}

// A frame writes its rectangle, texture, name and parent. Static text and text box add the font,
// the text and three colours.
const std::string kFramePayload = Rect() + Str("t.png") + Str("c") + Str("p");
const std::string kTextPayload =
    kFramePayload + Str("f") + Str("hi") + U32(0x1FF) + U32(2) + U32(3);

// Type -1 and type 99 are not known kinds. Like pointer, check box and scroll bar, they must
// produce the header with no payload.
INSTANTIATE_TEST_SUITE_P(
    GuiFileTypes, GuiFileWriterRecord,
    ::testing::Values(RecordCase{GUI_RECORD_FRAME, kFramePayload},
                      RecordCase{GUI_RECORD_STATIC_TEXT, kTextPayload},
                      RecordCase{GUI_RECORD_LIST_BOX, kFramePayload + Str("f") + U32(10) + U32(11) +
                                                          U32(12) + U32(13) + U32(14) + U32(15)},
                      // The up image is the texture, then the down image, before the names.
                      RecordCase{GUI_RECORD_BUTTON,
                                 Rect() + Str("t.png") + Str("d.png") + Str("c") + Str("p")},
                      RecordCase{GUI_RECORD_TEXT_BOX, kTextPayload},
                      // Records without a payload are their header alone.
                      RecordCase{GUI_RECORD_POINTER, ""}, RecordCase{GUI_RECORD_CHECK_BOX, ""},
                      RecordCase{GUI_RECORD_SCROLL_BAR, ""}, RecordCase{-1, ""},
                      RecordCase{99, ""}));

// The control count of 0 comes first, then the scene count of 2 and the font count of 1. Scenes
// are written before fonts.
TEST(GuiFileWriter, ScenesAndFontsFollowTheControls) {
    GuiFile file;
    file.scenes.push_back({"menu", {"a", "b"}, 7});
    file.scenes.push_back({"empty", {}, 0});
    file.fonts.push_back({"big", "Sans", 0.5f, 0.25f, 700});
    // A scene is its name, its member count and its third value (7), then the member names. A font
    // is name, face, two floats and the weight.
    EXPECT_EQ(EncodeGuiFile(file), kHeader + U32(0) + U32(2) + U32(1) + Str("menu") + U32(2) +
                                       U32(7) + Str("a") + Str("b") + Str("empty") + U32(0) +
                                       U32(0) + Str("big") + Str("Sans") + F32(0.5f) + F32(0.25f) +
                                       U32(700));
}

// The input mixes comments, a blank line, a CRLF ending, leading blanks, a trailing comment,
// quoted values with escapes, and a repeated member key.
TEST(GuiFileWriter, DescriptionBecomesRecords) {
    const GuiFile file = ParseGuiDescription(
        "# comment line\n"
        "\n"
        "font name=big face=\"DejaVu Sans\" width=0.02 height=0.05 weight=700\n"
        "frame name=back x=0.1 y=0.2 width=0.3 height=0.4 texture=back.png pickable=0\r\n"
        "  button name=ok parent=back up=up.png down=down.png  # trailing comment\n"
        "text name=title text=\"say \\\"hi\\\"\\n\" font=big color=0x1FF,0,7\n"
        "listbox name=list color2=1,2,3\n"
        "checkbox enabled=0\n"
        "scene name=main member=back member=ok member=back\n");
    // The font and scene lines become their own lists, so only five of the lines make control
    // records.
    ASSERT_EQ(file.controls.size(), 5u);
    const GuiControlRecord& back = file.controls[0];
    EXPECT_EQ(back.type, GUI_RECORD_FRAME);
    EXPECT_EQ(back.name, "back");
    EXPECT_FLOAT_EQ(back.x, 0.1f);
    EXPECT_FLOAT_EQ(back.height, 0.4f);
    EXPECT_EQ(back.texture, "back.png");
    // pickable=0 is read into flagA. flagB stays 1 because no enabled= is given, while the
    // checkbox's enabled=0 below sets it to 0.
    EXPECT_EQ(back.flagA, 0);
    EXPECT_EQ(back.flagB, 1);

    const GuiControlRecord& ok = file.controls[1];
    EXPECT_EQ(ok.type, GUI_RECORD_BUTTON);
    EXPECT_EQ(ok.parent, "back");
    // On a button, up= fills texture and down= fills downTexture; the writer emits them in that
    // order.
    EXPECT_EQ(ok.texture, "up.png");
    EXPECT_EQ(ok.downTexture, "down.png");

    const GuiControlRecord& title = file.controls[2];
    EXPECT_EQ(title.type, GUI_RECORD_STATIC_TEXT);
    // Inside quotes, \" becomes a quote and \n becomes a newline, and the blanks inside the value
    // are kept.
    EXPECT_EQ(title.text, "say \"hi\"\n");
    EXPECT_EQ(title.font, "big");
    // color= takes three comma-separated numbers, either in hex or in decimal.
    EXPECT_EQ(title.color[0], 0x1FFu);
    EXPECT_EQ(title.color[2], 7u);

    const GuiControlRecord& list = file.controls[3];
    // Without a color= key the first list slot reads 255, and color2=1,2,3 fills slots 3 to 5.
    EXPECT_EQ(list.listColors[0], 255u);
    EXPECT_EQ(list.listColors[3], 1u);
    EXPECT_EQ(list.listColors[5], 3u);

    EXPECT_EQ(file.controls[4].type, GUI_RECORD_CHECK_BOX);
    EXPECT_EQ(file.controls[4].flagB, 0);

    ASSERT_EQ(file.scenes.size(), 1u);
    // Repeated member= keys are kept in order, duplicates included, although a repeated name= is
    // refused.
    EXPECT_EQ(file.scenes[0].members, (std::vector<std::string>{"back", "ok", "back"}));
    ASSERT_EQ(file.fonts.size(), 1u);
    EXPECT_EQ(file.fonts[0].face, "DejaVu Sans");
    EXPECT_FLOAT_EQ(file.fonts[0].height, 0.05f);
    EXPECT_EQ(file.fonts[0].weight, 700u);
}

// The line field holds the 1-based line the error must report, and reason only needs to occur
// inside the message.
struct BadDescription {
    const char* text;
    int line;
    const char* reason;  // a part of the message
};

class GuiFileWriterRefuses : public ::testing::TestWithParam<BadDescription> {};

// The case passes only if GuiDescriptionError is thrown. Any other exception, or none, fails it.
TEST_P(GuiFileWriterRefuses, NamingTheLine) {
    try {
        ParseGuiDescription(GetParam().text);
        FAIL() << "accepted: " << GetParam().text;
    } catch (const GuiDescriptionError& error) {
        EXPECT_EQ(error.line(), GetParam().line) << error.what();
        EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    GuiFileFaults, GuiFileWriterRefuses,
    ::testing::Values(
        BadDescription{"frame name=a\nlabel name=b\n", 2, "unknown record 'label'"},
        BadDescription{"\nframe name=a text=x\n", 2, "a frame has no 'text'"},
        BadDescription{"button name=a texture=x\n", 1, "a button has no 'texture'"},
        BadDescription{"checkbox name=a\n", 1, "a checkbox has no 'name'"},
        BadDescription{"scene name=s font=f\n", 1, "a scene has no 'font'"},
        BadDescription{"font name=f size=3\n", 1, "a font has no 'size'"},
        BadDescription{"frame name=a x=1..\n", 1, "'x' needs a number, not '1..'"},
        BadDescription{"frame name=a y=\n", 1, "'y' needs a number"},
        BadDescription{"frame name=a x=inf\n", 1, "'x' needs a number"},
        BadDescription{"frame name=a pickable=1.5\n", 1, "'pickable' needs a whole number"},
        BadDescription{"text name=a color=1,2\n", 1, "three numbers"},
        BadDescription{"text name=a color=1,-2,3\n", 1, "from 0 to 4294967295"},
        BadDescription{"text name=a color=1,2,4294967296\n", 1, "from 0 to 4294967295"},
        BadDescription{"frame name=a name=b\n", 1, "'name' is given twice"},
        BadDescription{"frame name=a texture\n", 1, "'texture' is not of the form key=value"},
        BadDescription{"frame =a\n", 1, "a value without a key"},
        BadDescription{"text name=a text=\"open\n", 1, "no closing \""},
        BadDescription{"text name=a text=\"a\\qb\"\n", 1, "unknown escape \\q"},
        BadDescription{"text name=a text=\"a\"b\n", 1, "a blank must follow"},
        BadDescription{"text name=a text=a\"b\"\n", 1, "a quote inside the bare value"},
        BadDescription{"frame x=1\n", 1, "a frame needs a name="},
        BadDescription{"scene member=a\n", 1, "a scene needs a name="},
        BadDescription{"frame name=a\n\nbutton name=a\n", 3,
                       "a button named 'a' is already described on line 1"},
        BadDescription{"scene name=s\nscene name=s\n", 2, "already described on line 1"},
        BadDescription{"font name=f\nfont name=f\n", 2, "already described on line 1"},
        BadDescription{"frame name=a\nframe name=b parent=b\n", 2,
                       "control 'b' names itself as its parent"},
        BadDescription{"frame name=a parent=c\nframe name=b parent=a\nframe name=c parent=b\n", 1,
                       "the parents form a cycle: 'a' -> 'c' -> 'b' -> 'a'"}));

// Only a control naming itself, or a closed loop, is refused. An unknown parent or one described
// later passes.
TEST(GuiFileWriter, ParentsOutsideTheDescriptionAndChainsAreAccepted) {
    // A parent may come later, or be a control the program made itself.
    const GuiFile file = ParseGuiDescription(
        "frame name=a parent=b\nframe name=b parent=c\nframe name=c parent=made-in-code\n");
    EXPECT_EQ(file.controls.size(), 3u);
}

// Runs the command-line tool; returns its exit status and what it printed.
int RunTool(const std::string& arguments, std::string* output) {
    const std::string command = std::string("'") + QUOR_GUIFILE_TOOL + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[256];
    std::size_t got = 0;
    // Reads until fread returns 0 so all output is captured before pclose waits for the tool.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output->append(buffer, got);
    }
    const int status = pclose(pipe);
    // pclose returns a wait status, so WIFEXITED and WEXITSTATUS extract the exit code, and a tool
    // killed by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit codes: 0 when the file is written, 1 for a description fault or an input it cannot open, 2
// for a wrong argument count.
TEST(GuiFileTool, WritesTheFileOrNamesTheFileAndLineOfTheFault) {
    test::TempDir dir;
    const std::string good = "frame name=a\nbutton name=b parent=a\nscene name=s member=a\n";
    const std::string input = dir.write("good.txt", good);
    std::string output;
    EXPECT_EQ(RunTool("'" + input + "' '" + dir.file("good.gui") + "'", &output), 0) << output;
    // The tool's output must equal the library's encoding of the same text, byte for byte.
    EXPECT_EQ(test::TempDir::read(dir.file("good.gui")), EncodeGuiFile(ParseGuiDescription(good)));

    const std::string bad = dir.write("bad.txt", "frame name=a\n\nframe name=b colour=1\n");
    output.clear();
    EXPECT_EQ(RunTool("'" + bad + "' '" + dir.file("bad.gui") + "'", &output), 1);
    // The message format is the input path, a colon, the line number, a colon, then the parser's
    // message, on one line.
    EXPECT_EQ(output, bad + ":3: a frame has no 'colour'\n");
    // Nothing is written from a description with a fault.
    EXPECT_FALSE(std::ifstream(dir.file("bad.gui")).good());

    output.clear();
    EXPECT_EQ(RunTool("'" + dir.file("missing.txt") + "' '" + dir.file("x.gui") + "'", &output), 1);
    EXPECT_NE(output.find("cannot open"), std::string::npos) << output;
    output.clear();
    EXPECT_EQ(RunTool("only-one-argument", &output), 2);
    EXPECT_NE(output.find("usage: quor-guifile"), std::string::npos) << output;
}

}  // namespace
}  // namespace quor::formats
