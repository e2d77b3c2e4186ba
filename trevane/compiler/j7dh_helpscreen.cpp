// HELPSCREEN data: a help screen (popup or full screen) with its title, a further help screen and
// its items — messages and pictures, each with qualifier flags and a help screen of its own. The
// END of the section adds the item of code 0 that ends the list.
#include <cstdint>

#include "j7d_internal.h"
#include "j7t_internal.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

// Builds a help screen record from the lines of a HELPSCREEN section and writes it out as data.
// helpParser, registered by J7DH_Initialise, adds an Item child for each MESSAGE or PICTURE line,
// or for a line that opens with a string or data literal. Any other attribute line goes to the
// last item when it is indented deeper than that item's column, and to the screen itself
// otherwise. HelpScreen::check allows a popup at most one message and one picture. pcode writes
// the screen's header codes, then each item's code words, then two zero words that end the list.
enum HelpSlot { kTitle = 0, kHelpScreen = 1, kType = 2 };
enum ItemSlot { kItemFlags = 0, kItemHelp = 1 };

// kPopup is both the value the Type flag stores in its slot and the header code that pcode writes
// for a popup.
constexpr int32_t kPopup = 0x50000000;
constexpr int32_t kMessageItem = 0x20000000;
constexpr int32_t kPictureItem = 0x30000000;
// Qualifier flags are ORed into the low 28 bits of an item code. For example, a message with Flags
// 5 gives 0x20000005. A larger value would reach the top nibble that holds the item kind.
constexpr uint32_t kMaxQualifiers = 0x0FFFFFFF;

constexpr J7D_Attribute kHelpAttributes[] = {
    {kTitle, "Title", "MESSAGE"}, {kHelpScreen, "HelpScreen", "HELPSCREEN"}, {kType, "Type", nullptr}};
constexpr J7D_Attribute kTypeFlags[] = {{0, "Fullscreen", nullptr}, {kPopup, "Popup", nullptr}};
constexpr J7D_Attribute kItemAttributes[] = {{kItemFlags, "Flags", "INT"}, {kItemHelp, "Help", "HELPSCREEN"}};

struct Item : J7D_Record {
    Item(J7T_Statement* statement, J7D_Record* owner, int32_t c, J7E_Expression* value)
        : J7D_Record(statement, owner, 2), code(c), constant(value)
    {
        table = kItemAttributes;
        count = 2;
    }
    ~Item() override { J7E_DelExpression(constant); }
    // Only the Flags slot is ORed into the kind code. An item with no Flags keeps its bare kind,
    // such as 0x20000000.
    int32_t fullCode() { return code | (has(kItemFlags) ? slot(kItemFlags).number : 0); }
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sHelp - Code=%04x\n", indent, "", unsigned(fullCode()));
        if (constant != nullptr) {
            const char* text = J7E_TermValue(constant);
            std::fprintf(out, "%*sReference = %s\n", indent + 2, "", text);
        }
        J7D_PrintSlot(out, this, kItemHelp, "Help", indent + 2);
    }
    void pcode(J7C_Stream* stream) override
    {
        // Each item's words go to the constant psect, which is remembered in psect. The screen's
        // own header goes to the current psect.
        psect = J7C_ConstantPSect(stream);
        if (has(kItemHelp)) {
            // When the item has a help screen of its own, the 0x60000000 word and its term come
            // before the item's code word.
            J7C_Code32(stream, 0x60000000);
            J7D_DataTerm(stream, slot(kItemHelp).term);
        }
        J7C_Code32(stream, fullCode());
        J7D_DataTerm(stream, constant);
    }

    int32_t code;
    J7E_Expression* constant;
};

struct HelpScreen : J7D_Record {
    HelpScreen(J7T_Statement* statement, J7I_Identifier* f) : J7D_Record(statement, nullptr, 3), function(f)
    {
        table = kHelpAttributes;
        count = 3;
        flags = kTypeFlags;
        flagCount = 2;
    }
    // Only a Type set to Popup makes a popup. An unset Type, or Fullscreen (0), gives a full
    // screen.
    bool popup() { return has(kType) && slot(kType).number == kPopup; }
    void print(FILE* out, int indent) override
    {
        std::fprintf(out, "%*sHELP FUNCTION\n", indent, "");
        for (int i = 0; i < count; ++i)
            J7D_PrintSlot(out, this, table[i].number, table[i].name, indent + 2);
        for (auto& child : children)
            child->print(out, indent + 2);
        std::fprintf(out, "%*sEND HELP FUNCTION\n", indent, "");
    }
    void check(J7S_Block*) override
    {
        if (!popup())
            return;
        int messages = 0, pictures = 0;
        for (auto& child : children) {
            // The static_cast holds because item() is the only code here that adds children, and
            // it adds only Item records.
            auto* item = static_cast<Item*>(child.get());
            if (item->code == kMessageItem)
                ++messages;
            else if (item->code == kPictureItem)
                ++pictures;
        }
        // Two of either kind raise the error. A popup with no message or no picture passes.
        if (messages > 1 || pictures > 1)
            raise(source, J7T_ERROR, "Incorrect items for a Popup HELPSCREEN");
    }
    void pcode(J7C_Stream* stream) override
    {
        J7D_DataFunctionCode(stream, function);
        psect = J7C_CurrentPSect(stream);
        // A popup writes its marker and its title term and never writes its HelpScreen slot. A
        // full screen writes only the slots that are set, the title under 0x10000000 and the
        // further screen under 0x40000000.
        if (popup()) {
            J7C_Code32(stream, kPopup);
            J7D_DataTerm(stream, slot(kTitle).term);
        } else {
            if (has(kTitle)) {
                J7C_Code32(stream, 0x10000000);
                J7D_DataTerm(stream, slot(kTitle).term);
            }
            if (has(kHelpScreen)) {
                J7C_Code32(stream, 0x40000000);
                J7D_DataTerm(stream, slot(kHelpScreen).term);
            }
        }
        for (auto& child : children)
            child->pcode(stream);
        // The item of code 0 (without a constant) that ends the list.
        J7C_ConstantPSect(stream);
        J7C_Code32(stream, 0);
        J7C_Code32(stream, 0);
    }

    J7I_Identifier* function;
};

J7S_Block* beginHelpScreen(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement, int kind)
{
    return J7D_BeginBlock(module, function, std::make_unique<HelpScreen>(statement, function), kind);
}

void itemAttribute(J7S_Block* top, J7T_Statement* statement, J7D_Record* record, const std::string& name)
{
    J7D_Slot before = record->slot(kItemFlags);
    J7DC_ReadAttribute(top, statement, record, name);
    const J7D_Slot& after = record->slot(kItemFlags);
    // The slot is copied before the read, so the range error fires only when this line set or
    // changed Flags. The unsigned compare also rejects negative values, since they exceed
    // kMaxQualifiers once converted.
    if (after.set && (!before.set || before.number != after.number) && uint32_t(after.number) > kMaxQualifiers)
        raise(statement, J7T_ERROR, "HELP qualifiers out of range");
}

// An item: its constant, and its attributes after a comma.
void item(J7S_Block* top, J7T_Statement* statement, HelpScreen* help, int32_t code, const char* type)
{
    J7E_Expression* value = nullptr;
    // When the constant is missing, the rest of the line is skipped and no item is added.
    if (!J7D_ExpectConstant(top, statement, type, &value)) {
        skipRest(statement);
        return;
    }
    help->children.push_back(std::make_unique<Item>(statement, help, code, value));
    // The item's column lets helpParser send deeper-indented lines that follow to this item.
    help->children.back()->column = J7T_StatementIndent(statement);
    if (J7T_PossibleToken(statement, J7T_COMMA, nullptr))
        J7D_ParseData(top, statement, help->children.back().get(), itemAttribute);
    else
        J7T_ExpectEmpty(statement);
}

void helpParser(J7S_Block* top, J7T_Statement* statement, void*)
{
    auto* help = static_cast<HelpScreen*>(J7D_Owner(top));
    if (help == nullptr)
        return;
    const int indent = J7T_StatementIndent(statement);
    // The next token is peeked before J7D_DataToken looks at the keyword, so a line that opens
    // with a literal can still be recognised below.
    int next = J7T_NextToken(statement, nullptr);
    switch (J7D_DataToken(statement)) {
    case kDataEnd: J7T_GetToken(statement, nullptr); return;
    case kDataMessage: J7T_GetToken(statement, nullptr); return item(top, statement, help, kMessageItem, "MESSAGE");
    case kDataPicture: J7T_GetToken(statement, nullptr); return item(top, statement, help, kPictureItem, "PICTURE");
    default:
        // A bare string or data literal is taken as a message item without the MESSAGE keyword.
        if (next == J7T_STRING_LITERAL || next == J7T_DATA_LITERAL)
            return item(top, statement, help, kMessageItem, "MESSAGE");
        // Lines indented under the last item carry more of its attributes.
        if (!help->children.empty() && indent > help->children.back()->column)
            J7D_ParseData(top, statement, help->children.back().get(), itemAttribute);
        else
            J7D_ParseData(top, statement, help, J7DC_ReadAttribute);
        return;
    }
}

} // namespace

void J7DH_Initialise()
{
    // The block class is static, so the pointer handed to J7S_DeclareBlockClass stays valid after
    // this function returns.
    static const J7S_BlockClass help{beginHelpScreen, helpParser, nullptr};
    J7S_DeclareBlockClass(J7P_SECTION_HELPSCREEN, &help);
}

} // namespace vantor::jexa7
