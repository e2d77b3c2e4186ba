// Calls the generated CALC, CRUN, CUSE, CENUM, CREC, CSYS, COPEN, JOPEN, JWHEN and JTREE classes; the values are those worked out in crun_main.c
// (Twice's argument stays 21: Java has no by-reference arguments).
class RunMain {
    public static void main(String[] args) {
        System.out.println(CALC.F(2, 3));
        System.out.println(CRUN.SumSquares(4));
        System.out.println(CRUN.Grade(95) + " " + CRUN.Grade(50) + " " + CRUN.Grade(3) + " " + CRUN.Grade(-1));
        System.out.println(CRUN.Halvings(20));
        System.out.println(CRUN.Twice(21));
        System.out.println(CRUN.Table());
        System.out.println(CRUN.Mixed(7, 2));
        System.out.println(CRUN.Between(5, 1, 9) + " " + CRUN.Between(0, 1, 9));
        System.out.println(CRUN.Kind(0) + " " + CRUN.Kind(2) + " " + CRUN.Kind(9));
        System.out.println(CUSE.Doubled(2));
        System.out.println(CENUM.Step(11) + " " + CENUM.Step(4) + " " + CENUM.Step(0));
        System.out.println(CREC.Span(3, 10));
        System.out.println(CREC.Marks());
        System.out.println(CSYS.Show(5));
        System.out.println(COPEN.Whole() + " " + COPEN.Slice() + " " + COPEN.Passed());
        System.out.println(JOPEN.Sizes()); // 5 * 100 + 4 * 10 + 3
        System.out.println(JWHEN.Guard(5) + " " + JWHEN.Guard(500));
        System.out.println(JWHEN.Nested(5) + " " + JWHEN.Nested(500) + " " + JWHEN.Nested(-5));
        System.out.println(JWHEN.Retry(500) + " " + JWHEN.Retry(3));
        try {
            JWHEN.Guard(-5); // NEGATIVE, which no handler names, leaves with its number
        } catch (diagrt.types.DiagnosticException e) {
            System.out.println("unhandled " + e.number + " " + e.detail);
        }
        // RED, GREEN, AMBER with 0, AMBER with 7; then 5, 0, -3.
        System.out.println(JTREE.Lights(0, 0) + " " + JTREE.Lights(2, 0) + " " + JTREE.Lights(1, 0) + " " + JTREE.Lights(1, 7));
        System.out.println(JTREE.Sign(5) + " " + JTREE.Sign(0) + " " + JTREE.Sign(-3));
    }
}
