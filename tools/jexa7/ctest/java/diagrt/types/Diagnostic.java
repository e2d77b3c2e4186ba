// The test's stand-in for the outside run time's base class of generated Java: the helpers that
// generated expressions call where a Java operator would give another result.
package diagrt.types;

public class Diagnostic {
    public static int J7_SMUL(int a, int b, int scale) { return (int) (((long) a * b) / scale); }
    public static int J7_SDIV(int a, int b, int scale) { return (int) (((long) a * scale) / b); }
    public static int J7_STRCMP(String a, String b) { return a.compareTo(b); }
}
