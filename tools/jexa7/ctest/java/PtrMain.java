// Calls the generated CPTR and CCOM classes: code through pointers (object references in Java).
class PtrMain {
    public static void main(String[] args) {
        System.out.println(CPTR.Run());  // 15, then 22: 22 * 100 + 2 calls = 2202
        System.out.println(CCOM.Make()); // a new OBJ whose value is set to 4
    }
}
