/* Calls the generated CALC, CRUN, CUSE, CQUANT, CENUM, CSTR, CREC, CSYS, COPEN, CSLICE, CPTR and CTREE functions; the expected lines are worked out by hand. */
#include <stdio.h>
#include "jexa7.h"
#include "CALC.h"
#include "CRUN.h"
#include "CUSE.h"
#include "CQUANT.h"
#include "CENUM.h"
#include "CSTR.h"
#include "CREC.h"
#include "CSYS.h"
#include "COPEN.h"
#include "CSLICE.h"
#include "CPTR.h"
#include "CTREE.h"

int main(void)
{
    INT x = 21;
    INT y;
    printf("%d\n", (int)CALC_F(2, 3));         /* (5*4) MOD 7 = 6, 6 + 8 = 14 */
    printf("%d\n", (int)CRUN_SumSquares(4));   /* 1+4+9+16 = 30 */
    printf("%d %d %d %d\n", (int)CRUN_Grade(95), (int)CRUN_Grade(50), (int)CRUN_Grade(3), (int)CRUN_Grade(-1));
    printf("%d\n", (int)CRUN_Halvings(20));    /* 20 10 5 2 1: 4 */
    y = CRUN_Twice(&x);
    printf("%d %d\n", (int)x, (int)y);          /* 42 42 */
    printf("%d\n", (int)CRUN_Table());         /* a = 0 3 6 9 12; 0 + 6 + 12 = 18 */
    printf("%d\n", (int)CRUN_Mixed(7, 2));     /* 7 - 4 + 2 - (5*9)/3 = 5 - 15 = -10 */
    printf("%d %d\n", (int)CRUN_Between(5, 1, 9), (int)CRUN_Between(0, 1, 9)); /* 1 0 */
    x = CRUN_Kind(0); /* 10 + 1 call */
    y = CRUN_Kind(2); /* 20 + 2 calls */
    printf("%d %d %d\n", (int)x, (int)y, (int)CRUN_Kind(9)); /* 30 + 3 calls */
    printf("%d\n", (int)CQUANT_Power()); /* 2A (2000 mA) * 150R (15000, hundredths) / 100 = 300000 mV */
    printf("%d\n", (int)CUSE_Doubled(2)); /* CALC_F(2, 3) * 2 = 28 */
    printf("%d %d %d\n", (int)CENUM_Step(11), (int)CENUM_Step(4), (int)CENUM_Step(0)); /* FAULT: 99, T[1]: 5, IDLE: 0 */
    fputs(CSTR_Msg(), stdout); /* the literal's bytes, line feed and 0xE9 included */
    putchar('\n');
    printf("%d\n", (int)CREC_Span(3, 10)); /* 10 - 3 = 7; the record last keeps 3 and 10 */
    printf("%d\n", (int)CREC_Marks());      /* marks 0, 10, 20: 30, plus lo 3 = 33 */
    printf("%d\n", (int)CSYS_Show(5));      /* the system call prints "n=5" first; 5 + 1 = 6 */
    /* Open arrays: 0 3 6 9 in all 18, from index 2 15, W[1] + W[2] 10; a VAR slice writes 1 2 from a[1]. */
    printf("%d %d %d %d\n", (int)COPEN_Whole(), (int)COPEN_Slice(), (int)COPEN_Passed(), (int)CSLICE_Tail());
    printf("%d\n", (int)CPTR_Run());        /* 5 + 10 = 15, 15 + 7 = 22 through the pointer: 22 * 100 + 2 calls */
    printf("%d %d %d\n", (int)CTREE_Grade(20), (int)CTREE_Grade(5), (int)CTREE_Grade(1)); /* Big, Mid, Low */
    return 0;
}
