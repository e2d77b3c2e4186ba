// The test's stand-in for the outside run time's base class of the exceptions that generated
// Java raises: unchecked, as a RAISE may leave any function; it keeps the exception's number
// and the detail the RAISE gave ("null" for none).
package diagrt.types;

public class DiagnosticException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    public final int number;
    public final Object detail;

    public DiagnosticException(int number, Object detail) {
        super("exception " + number);
        this.number = number;
        this.detail = detail;
    }
}
