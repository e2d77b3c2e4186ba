// Identifiers, scopes and domains: look-up of plain and qualified names, declaration with its
// duplicate and shadowing rules, the scope stack, storage allocation, full names, pragmas and
// the listing lines.
#include <gtest/gtest.h>

#include "j7_test_support.h"
#include "trevane/j7i.h"
#include "trevane/j7it.h"
#include "trevane/j7p.h"
#include "trevane/st.h"

namespace {

// A domain "MOD" with its global scope pushed, torn down after each case.
class Names : public ::testing::Test {
protected:
    // J7I_Initialise runs before any domain is made. The global scope is pushed so that declare()
    // puts names into GLOBALS.
    void SetUp() override
    {
        J7I_Initialise();
        domain = J7I_NewDomain("MOD");
        globals = J7I_NewScope(domain, "GLOBALS", J7I_GLOBAL);
        J7I_PushScope(domain, globals);
        statement = J7T_NewStatement("x", "t.j7", 1, 1);
    }
    // Every scope is popped from the stack before any scope is deleted; J7I_PopScope returns
    // nonzero while it pops something. Scopes made by the helpers go first, then GLOBALS, the main
    // domain, the extra domains and finally the statement.
    void TearDown() override
    {
        while (J7I_PopScope(domain)) {
        }
        for (J7I_Scope* s : scopes)
            J7I_DelScope(s);
        J7I_DelScope(globals);
        J7I_DelDomain(domain);
        for (J7I_Domain* d : domains)
            J7I_DelDomain(d);
        J7T_DelStatement(statement);
    }
    // Declares in whatever scope is on top of this domain's stack, with no data-type domain, using
    // the shared statement as the declaring statement.
    J7I_Identifier* declare(const char* name, J7I_Identifier* type = nullptr)
    {
        return J7I_NewIdentifier(nullptr, domain, statement, name, type, nullptr);
    }
    // Each scope made here is recorded so TearDown deletes it. A test that deletes one itself must
    // remove it from this list first.
    J7I_Scope* newScope(J7I_Domain* d, const char* name, int access = J7I_LOCAL)
    {
        scopes.push_back(J7I_NewScope(d, name, access));
        return scopes.back();
    }
    J7I_Domain* newDomain(const char* name)
    {
        domains.push_back(J7I_NewDomain(name));
        return domains.back();
    }

    J7I_Domain* domain = nullptr;
    J7I_Scope* globals = nullptr;
    // A single statement is shared by all declarations. Errors mark it, as the duplicate test
    // shows through J7T_StatementError.
    J7T_Statement* statement = nullptr;
    std::vector<J7I_Scope*> scopes;
    std::vector<J7I_Domain*> domains;
    j7test::MessageRecorder messages;
};

// Hiding a name in an inner scope is allowed and reported only as information. J7I_FindIdentifier
// searches from the top of the stack outwards, while J7I_FindScopeIdentifier searches just the
// scope it is given.
TEST_F(Names, LookUpGoesFromTheCurrentScopeOutwardsThenToTypes)
{
    J7I_Identifier* outer = declare("x");
    J7I_Scope* inner = newScope(domain, "F");
    J7I_PushScope(domain, inner);
    J7I_Identifier* hiding = declare("x");
    ASSERT_NE(hiding, nullptr);
    EXPECT_EQ(messages.messages(),
              (std::vector<j7test::Message>{{J7T_INFORMATION, "Previous declaration of 'x' hidden"}}));
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, "x"), hiding);
    EXPECT_EQ(J7I_FindDomainIdentifier(domain, "x"), hiding);
    EXPECT_EQ(J7I_FindScopeIdentifier(globals, "x"), outer);
    ASSERT_EQ(J7I_PopScope(domain), 1);
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, "x"), outer);

    // Types come after the domain's own names: the data-type domain first, then the language.
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, "INT"), J7IT_IntType);
    // The module's data-type domain is only searched when it is passed in. Without it, MESSAGE is
    // not found.
    J7P_Module* module = J7P_NewModule("m", nullptr);
    J7I_Domain* dataTypes = J7P_DataTypeDomain(module);
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, "MESSAGE"), nullptr);
    J7I_Identifier* message = J7I_FindIdentifier(dataTypes, domain, "MESSAGE");
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(J7I_IdentifierName(message), "MESSAGE");
    // A name declared in the domain wins over a type of the same name.
    J7I_Identifier* own = declare("INT");
    EXPECT_EQ(J7I_FindIdentifier(dataTypes, domain, "INT"), own);
    J7P_DelModule(module);
}

TEST_F(Names, QualifiedNames)
{
    J7I_Identifier* x = declare("x");
    J7I_Domain* other = newDomain("OTHER");
    J7I_Scope* otherGlobals = newScope(other, "G", J7I_GLOBAL);
    J7I_PushScope(other, otherGlobals);
    J7I_Identifier* y = J7I_NewIdentifier(nullptr, other, statement, "y", nullptr, nullptr);
    // The dotted name is stored whole, so only a look-up through the OTHER prefix reaches it.
    J7I_Identifier* dotted = J7I_NewIdentifier(nullptr, other, statement, "a.b", nullptr, nullptr);
    J7I_UseDomain(domain, "OTHER", other);
    J7I_Scope* record = newScope(newDomain("R"), "REC");
    // The scope belongs to domain R but is made reachable from MOD under the prefix REC.
    J7I_Identifier* z = J7I_NewScopeIdentifier(record, statement, "z", nullptr, nullptr);
    J7I_UseScope(domain, "REC", record);

    struct Case {
        const char* name;
        J7I_Identifier* expected;
    } cases[] = {
        {"OTHER.y", y},                            // a used domain
        {"OTHER.a.b", dotted},                     // only the first dot splits
        {"y", nullptr},                            // a used domain is searched only by qualified names
        {"REC.z", z},                              // a used scope
        {"REC.y", nullptr},    {"MOD.x", x},       // the domain's own name
        {"NOPE.x", nullptr},                       // an unknown prefix, whatever follows
        {"x.x", nullptr},      {"mod.x", nullptr}, // prefixes are exact
        {".x", nullptr},
    };
    // Each case is looked up from MOD with no data-type domain. The expected null entries show
    // that unknown, lower-case and empty prefixes all fail.
    for (const Case& c : cases)
        EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, c.name), c.expected) << c.name;
    EXPECT_EQ(J7I_IsUsedDomain(domain, "OTHER"), 1);
    // Removing the used domain makes its qualified names unreachable again, as the next check
    // shows.
    J7I_DelUseDomain(domain, "OTHER");
    EXPECT_EQ(J7I_IsUsedDomain(domain, "OTHER"), 0);
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, "OTHER.y"), nullptr);

    int count = 0;
    // The callback counts the used scopes it is shown, through the void* context.
    J7I_AllUseScopes(
        domain,
        [](void* c, const char* name, J7I_Scope*) {
            ++*static_cast<int*>(c);
            return std::string(name) == "REC" ? 1 : 0;
        },
        &count);
    EXPECT_EQ(count, 1);
    // Deleting a scope takes it out of its own domain's used scopes.
    J7I_Scope* used = newScope(domain, "USED");
    J7I_UseScope(domain, "USED", used);
    // The scope is taken off the fixture's list so TearDown does not delete it a second time after
    // the explicit J7I_DelScope.
    scopes.pop_back();
    J7I_DelScope(used);
    count = 0;
    J7I_AllUseScopes(
        domain,
        [](void* c, const char*, J7I_Scope*) {
            ++*static_cast<int*>(c);
            return 1;
        },
        &count);
    // Only REC is left, so the deleted scope is no longer among MOD's used scopes.
    EXPECT_EQ(count, 1);
    // OTHER's global scope is popped here, because TearDown only pops the main domain before
    // deleting the scopes.
    while (J7I_PopScope(other)) {
    }
}

// A second declaration in the same scope returns null. The message differs for
// J7I_NewScopeIdentifier, which names the scope, and the statement is marked J7T_ERROR.
TEST_F(Names, DuplicatesAndLostScopes)
{
    ASSERT_NE(declare("x"), nullptr);
    EXPECT_EQ(declare("x"), nullptr);
    EXPECT_EQ(J7I_NewScopeIdentifier(globals, statement, "x", nullptr, nullptr), nullptr);
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"'x' already declared", "'x' already declared in scope 'GLOBALS'"}));
    EXPECT_EQ(J7T_StatementError(statement), J7T_ERROR);

    messages.clear();
    J7I_Domain* empty = newDomain("E");
    // A domain with nothing pushed has no scope to declare into, so the declaration fails with a
    // fatal message.
    EXPECT_EQ(J7I_NewIdentifier(nullptr, empty, statement, "y", nullptr, nullptr), nullptr);
    EXPECT_EQ(messages.messages(), (std::vector<j7test::Message>{{J7T_FATAL, "Lost global scope??"}}));
    EXPECT_EQ(J7T_GetCounters(nullptr, nullptr, nullptr), 0);

    // A language type's name may be reused, with the information; an unnamed identifier is never found.
    messages.clear();
    EXPECT_NE(declare("VOLTAGE"), nullptr);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Previous declaration of 'VOLTAGE' hidden"}));
    // Empty names are accepted any number of times but are never found. J7I_DelIdentifier returns
    // 1 when it deletes.
    J7I_Identifier* anonymous = declare("");
    ASSERT_NE(anonymous, nullptr);
    EXPECT_NE(declare(""), nullptr);
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, ""), nullptr);
    EXPECT_EQ(J7I_DelIdentifier(anonymous), 1);
}

// Passing the data-type domain lets a declaration replace a data-based type such as PARAMETER with
// no message. The type disappears from J7IT_FindType, and look-up finds the new name.
TEST_F(Names, DataBasedTypesAreReplacedSilently)
{
    J7P_Module* module = J7P_NewModule("m", nullptr);
    J7I_Domain* dataTypes = J7P_DataTypeDomain(module);
    ASSERT_NE(J7IT_FindType(dataTypes, "PARAMETER"), nullptr);
    J7I_Identifier* mine = J7I_NewIdentifier(dataTypes, domain, statement, "PARAMETER", J7IT_IntType, nullptr);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(J7IT_FindType(dataTypes, "PARAMETER"), nullptr);
    EXPECT_EQ(J7I_FindIdentifier(dataTypes, domain, "PARAMETER"), mine);
    // Without a data-type domain the rule does not apply: a hidden name gets the information.
    J7I_Scope* inner = newScope(domain, "F");
    J7I_PushScope(domain, inner);
    J7I_Identifier* again = J7I_NewIdentifier(nullptr, domain, statement, "PARAMETER", nullptr, nullptr);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Previous declaration of 'PARAMETER' hidden"}));
    J7P_DelModule(module);
}

TEST_F(Names, ScopeStackCountsPushes)
{
    J7I_Scope* f = newScope(domain, "F");
    J7I_PushScope(domain, f);
    J7I_PushScope(domain, f);
    EXPECT_EQ(J7I_GetScope(domain, statement), f);
    EXPECT_EQ(J7I_PopScope(domain), 1);
    EXPECT_EQ(J7I_GetScope(domain, statement), f);
    EXPECT_EQ(J7I_PopScope(domain), 1);
    EXPECT_EQ(J7I_GetScope(domain, statement), globals);
    EXPECT_EQ(J7I_PopScope(domain), 1);
    EXPECT_EQ(J7I_PopScope(domain), 0);
    EXPECT_EQ(J7I_GetScope(domain, statement), nullptr);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Lost global scope??"}));
    J7I_PushScope(domain, globals);

    // Access types: a local scope is local while current, an enclosing frame otherwise.
    J7I_PushScope(domain, f);
    EXPECT_EQ(J7I_ScopeAccessType(f), J7I_LOCAL);
    J7I_Scope* g = newScope(domain, "G");
    J7I_PushScope(domain, g);
    EXPECT_EQ(J7I_ScopeAccessType(f), J7I_NON_LOCAL);
    EXPECT_EQ(J7I_ScopeAccessType(globals), J7I_GLOBAL);
    EXPECT_EQ(J7I_ScopeType(f), J7I_LOCAL);
}

// The look-up of INT must pass through all 10000 scopes before it reaches the language types.
// "deep" lives in the innermost scope, so it is gone once that scope is popped.
TEST_F(Names, TenThousandNestedScopes)
{
    constexpr int kDepth = 10000;
    std::vector<J7I_Scope*> nested;
    for (int i = 0; i < kDepth; ++i) {
        nested.push_back(newScope(domain, ("S" + std::to_string(i)).c_str()));
        J7I_PushScope(domain, nested.back());
    }
    declare("deep");
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, "INT"), J7IT_IntType); // walks all of them
    for (int i = 0; i < kDepth; ++i)
        ASSERT_EQ(J7I_PopScope(domain), 1);
    EXPECT_EQ(J7I_GetScope(domain, statement), globals);
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, "deep"), nullptr);
}

// Each step checks the offset returned and the size afterwards; J7I_ScopeSize reports the size
// rounded up to even. Traced: CHAR at 0, 1 and 2 (size 3, reported 4); INT padded to 4 (size 8); 3
// SHORTs at 8 (14); CHAR at 14 (15, reported 16); SHORT padded to 16 (18). VOID and null return -1
// and change nothing.
TEST_F(Names, StorageAllocation)
{
    struct Step {
        J7I_Identifier* type;
        int32_t count;
        int32_t offset;
        int32_t sizeAfter;
    };
    J7I_Scope* s = newScope(domain, "F");
    const Step steps[] = {
        {J7IT_CharType, 1, 0, 1},     {J7IT_CharType, 1, 1, 2},   // CHAR after CHAR: no gap
        {J7IT_CharType, 1, 2, 3},     {J7IT_IntType, 1, 4, 8},    // INT after an odd size: padded to even
        {J7IT_ShortType, 3, 8, 14},   {J7IT_CharType, 0, 14, 15}, // a count of 0 or -1 is one element
        {J7IT_ShortType, -1, 16, 18}, {J7IT_VoidType, 1, -1, 18}, // nothing to allocate
        {nullptr, 1, -1, 18},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(J7I_ScopeAllocate(s, step.type, step.count), step.offset) << J7I_IdentifierName(step.type);
        EXPECT_EQ(J7I_ScopeSize(s), step.sizeAfter + (step.sizeAfter & 1));
    }
    J7I_ScopeAllocate(s, J7IT_CharType, 1);
    EXPECT_EQ(J7I_ScopeSize(s), 20); // 19 rounded up
    // 0x7FFFFFFF INTs would need more bytes than an int32 holds, so the allocation is refused with
    // -1.
    EXPECT_EQ(J7I_ScopeAllocate(s, J7IT_IntType, 0x7FFFFFFF), -1);
}

// Copies the allocated full name into a std::string and releases it with ST_Free. A null result
// becomes "<null>".
std::string fullName(J7I_Identifier* id)
{
    char* text = J7I_FullName(id);
    std::string out = text != nullptr ? text : "<null>";
    ST_Free(text);
    return out;
}

TEST_F(Names, FullNamesAndPragmas)
{
    J7I_Identifier* x = declare("x");
    EXPECT_EQ(fullName(x), "MOD.x");
    J7I_Pragma(x, "notag", "");
    EXPECT_EQ(fullName(x), "x");
    EXPECT_EQ(fullName(J7IT_IntType), "INT"); // the language domain has no name
    EXPECT_EQ(fullName(nullptr), "<null>");
    std::string longName(40, 'L');
    J7I_Identifier* l = declare(longName.c_str());
    EXPECT_EQ(fullName(l), "MOD." + longName); // never cut

    // Names are stored upper case and cut to 31; a lower-case look-up never matches.
    J7I_Pragma(x, "dispid", "1");
    J7I_Pragma(x, "DISPID", "2");
    J7I_Pragma(x, std::string(40, 'p').c_str(), "long");
    EXPECT_STREQ(J7I_FindPragma(x, "DISPID"), "2");
    EXPECT_EQ(J7I_FindPragma(x, "dispid"), nullptr);
    EXPECT_EQ(J7I_FindPragma(x, "NOTAG") != nullptr, true);
    EXPECT_STREQ(J7I_FindPragma(x, std::string(31, 'P').c_str()), "long");
    std::vector<std::string> seen;
    J7I_AllPragmas(
        x,
        [](void* c, const char* name, const char* value) {
            auto* v = static_cast<std::vector<std::string>*>(c);
            v->push_back(std::string(name) + "=" + value);
            return v->size() < 3 ? 1 : 0;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(31, 'P') + "=long", "DISPID=2", "DISPID=1"}));
}

// J7I_CheckIdentifier needs both the class and the type to match. Identifiers whose kind has no
// push hooks return 0 from the push calls. Class numbers outside the known range, such as 11, name
// as "".
TEST_F(Names, IdentifierAccessorsAndHooks)
{
    J7I_Identifier* x = declare("x", J7IT_IntType);
    EXPECT_EQ(J7I_IdentifierType(x), J7IT_IntType);
    EXPECT_EQ(J7I_IdentifierScope(x), globals);
    EXPECT_EQ(J7I_IdentifierDomain(x), domain);
    EXPECT_EQ(J7I_IdentifierStatement(x), statement);
    EXPECT_EQ(J7I_IdentifierClass(x), J7I_NAME);
    EXPECT_EQ(J7I_CheckIdentifier(x, J7I_NAME, J7IT_IntType), 1);
    EXPECT_EQ(J7I_CheckIdentifier(x, J7I_NAME, J7IT_CharType), 0);
    EXPECT_EQ(J7I_CheckIdentifier(x, J7I_VARIABLE, J7IT_IntType), 0);
    EXPECT_EQ(J7I_IdentifierDimension(x, nullptr), J7I_NO_DIMENSION);
    EXPECT_STREQ(J7I_IdentifierName(nullptr), "<NULL IDENTIFIER>");
    EXPECT_STREQ(J7I_ClassName(10), "ARGUMENT");
    EXPECT_STREQ(J7I_ClassName(5), "ENUM_VALUE");
    EXPECT_STREQ(J7I_ClassName(11), "");
    // A kind without push hooks cannot be pushed.
    EXPECT_EQ(J7I_PushValue(nullptr, x, 0), 0);
    EXPECT_EQ(J7I_PushAddress(nullptr, x, 0), 0);
    EXPECT_EQ(J7I_PushDimension(nullptr, x), 0);
    EXPECT_EQ(J7I_DelIdentifier(x), 1);
    EXPECT_EQ(J7I_FindIdentifier(nullptr, domain, "x"), nullptr);

    // A name of 100,000 characters is kept whole; look-up uses the language's 31.
    std::string huge(100000, 'h');
    J7I_Identifier* h = declare(huge.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(J7I_IdentifierName(h)).size(), huge.size());
}

TEST_F(Names, Listings)
{
    J7I_Identifier* x = declare("x", J7IT_IntType);
    J7I_Pragma(x, "A", "1");
    J7I_Pragma(x, "B", "2");
    std::string line = j7test::captureStream([&](FILE* f) { J7I_PrintIdentifier(f, x, 2); });
    EXPECT_EQ(line, "  NAME     NAME_CLASS         INT          x {B=2} {A=1}\n");

    J7I_Domain* other = newDomain("OTHER");
    J7I_Scope* og = newScope(other, "OG", J7I_GLOBAL);
    J7I_PushScope(other, og);
    J7I_NewIdentifier(nullptr, other, statement, "y", nullptr, nullptr);
    J7I_UseDomain(domain, "OTHER", other);
    // MOD and OTHER use each other, yet the listing shows each domain once; OTHER's use of MOD is
    // not printed again.
    J7I_UseDomain(other, "MOD", domain); // a cycle is printed once
    std::string listing = j7test::captureStream([&](FILE* f) { J7I_PrintDomain(f, domain, 0); });
    EXPECT_EQ(listing, "DOMAIN MOD\n\n"
                       "\nSCOPE GLOBALS\n\n"
                       "NAME     NAME_CLASS         INT          x {B=2} {A=1}\n"
                       "USED SCOPES :\n\n"
                       "DOMAIN OTHER\n\n"
                       "\nSCOPE OG\n\n"
                       "NAME     NAME_CLASS         <NO TYPE>    y\n"
                       "USED SCOPES :\n\n");
    // OTHER's scope is popped before TearDown deletes it, since TearDown only pops the main
    // domain.
    J7I_PopScope(other);
}

} // namespace
