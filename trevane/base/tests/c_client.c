/* An outside C caller of libtrevane: public headers only, checks a few results of each module
 * that needs no configuration, and exits non-zero on the first wrong one. */
#include <stdio.h>
#include <string.h>

#include "trevane/trevane.h"

/* Counts every failed check. Later checks still run after a failure, and main derives its exit
   status from this count. */
static int failures = 0;

static void check(int ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

/* HS_AllNames calls this once for each name. It adds each value into the TRV_Value that context
   points at and returns 1 so the walk goes on. With the values 40 and 2 added below, sum reaches
   42. */
static int countName(void* context, const char* name, TRV_Value value)
{
    (void)name;
    *(TRV_Value*)context += value;
    return 1;
}

int main(void)
{
    char buffer[F_PATH_SIZE];
    char name[F_NAME_SIZE];
    char extension[F_NAME_SIZE];
    int32_t number = 0;
    TRV_Value found = 0;
    TRV_Value sum = 0;
    unsigned char field[4];
    HS_Domain* hs;
    AS_Domain* as;
    IST_String* growing;
    char* text;
    static const char* const list[] = {"alpha", "Beta", NULL};

    ST_Initialise();
    /* The size 6 leaves room for five characters and the terminator, so "ab" + "cd" + "ef" is cut
       to "abcde". The null pointer ends the variadic list. */
    ST_Concat(buffer, 6, "ab", "cd", "ef", (const char*)NULL);
    check(strcmp(buffer, "abcde") == 0, "ST_Concat bounded");
    /* ST_BASE_AUTO takes the base from the "0x" prefix, so "0x1F" gives 31. A non-null result
       means the parse succeeded. */
    check(ST_CharInt("0x1F", &number, ST_BASE_AUTO) != NULL && number == 31, "ST_CharInt hexadecimal");
    check(ST_MatchCI("A*", "abc") == 1, "ST_MatchCI");
    check(ST_ListSearchCI("BETA", list) == 1, "ST_ListSearchCI");

    hs = HS_NewDomain();
    check(HS_NewName(hs, "x", 40) != NULL && HS_NewName(hs, "y", 2) != NULL, "HS_NewName");
    check(HS_FindName(hs, "x", &found) == 1 && found == 40, "HS_FindName");
    check(HS_AllNames(hs, countName, &sum) == 1 && sum == 42, "HS_AllNames");
    HS_DelDomain(hs);
    HS_CleanUp();

    as = AS_NewDomain();
    check(AS_NewName(as, "m", (TRV_Value)&found) != NULL, "AS_NewName");
    /* AS_FindName writes the stored value back into found. That value is found's own address, so
       the equality holds only if the pointer came back whole. */
    check(AS_FindName(as, "m", &found) == 1 && found == (TRV_Value)&found, "AS value holds a pointer");
    /* NULL means no release function runs for the stored values. */
    AS_DelDomain(as, NULL);

    growing = IST_NewString();
    IST_Append(growing, "abc");
    IST_AppendChar(growing, 'd');
    check(IST_Length(growing) == 4, "IST_Length");
    text = IST_GetString(growing);
    check(strcmp(text, "abcd") == 0, "IST_GetString");
    /* The text returned by IST_GetString is freed here with ST_Free. */
    ST_Free(text);

    /* The ";2" suffix is dropped and both kinds of separator stay in the directory part. The
       buffers are reused from above. */
    check(F_ParseFilename("dir\\sub/file.ext;2", buffer, name, extension) == 0 && strcmp(buffer, "dir\\sub/") == 0 &&
              strcmp(name, "file") == 0 && strcmp(extension, "ext") == 0,
          "F_ParseFilename");
    check(strcmp(F_MakeFilename(buffer, "dir", "x", "qzm"), "dir/x.qzm") == 0, "F_MakeFilename");
    check(strcmp(BF_Message(8), "Not enough data for read") == 0, "BF_Message");

    check(IFC_Put32(field, 0x12345678u) == field + 4 && field[0] == 0x12 && field[3] == 0x78, "IFC_Put32");
    check(strcmp(TID_ToolName(0), "Jexa7") == 0 && TID_ToolName(16) == NULL, "TID_ToolName");
    check(strcmp(TIM_Message(2), "Function not implemented") == 0, "TIM_Message");

    if (failures == 0)
        printf("libtrevane works from C\n");
    /* Returns 0 only when no check failed. */
    return failures == 0 ? 0 : 1;
}
