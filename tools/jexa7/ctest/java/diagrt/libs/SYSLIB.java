// The test's stand-in for the outside run time's library of the SYSLIB system calls that the
// samples make.
package diagrt.libs;

public class SYSLIB {
    public static void Print(String fmt, Object... args) { System.out.print(String.format(fmt, args)); }
}
