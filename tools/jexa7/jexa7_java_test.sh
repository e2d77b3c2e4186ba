#!/bin/bash
# jexa7 FILE --java: the Java text of a small module checked against the text worked out by hand;
# the Java of two modules compiled with javac against the test's stub of diagrt.types and run;
# the class name from the base name; no file and status 1 for a module with reading errors.
# Exits 77 (skipped) when no javac is given.
# Usage: jexa7_java_test.sh JEXA7 JAVAC FIXTURES CORPUS_DIR
set -u
jexa7=$1 javac=$2 fixtures=$3 corpus=$4
if [ ! -x "$javac" ]; then
    echo "no javac: skipped"
    exit 77
fi
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/jexa7-java.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VANTOR_PREFIX=$work/prefix Jexa7Include=$corpus
status=0
fail() { echo "$*"; status=1; }
cd "$work" || exit 1

"$jexa7" "$fixtures/calc.j7" --java >out 2>&1 || fail "calc.j7: status $? $(cat out)"
[ -f CALC.java ] || fail "calc.j7: no CALC.java here"
text=$(cat CALC.java; echo .)
text=${text%.}
grep -qx 'class CALC extends Diagnostic {' CALC.java || fail "CALC.java's class line: $(grep class CALC.java)"
[[ $text == *$'\npublic static int F(\n  int a,\n  int b\n)\n{\n'* ]] || fail "CALC.java has no method F"
grep -qxF '  return ((((a+b)*4)%7)-(-8));' CALC.java || fail "CALC.java's return line: $(grep return CALC.java)"

mkdir gen
"$jexa7" "$fixtures/crun.j7" --java -o gen >out 2>&1 || fail "crun.j7: status $? $(cat out)"
grep -q '  boolean inside = false;' gen/CRUN.java || fail "CRUN.java: BOOL is not boolean"
grep -q 'inside=true;' gen/CRUN.java || fail "CRUN.java: TRUE is not true"
cp CALC.java gen/
"$jexa7" "$fixtures/cstr.j7" --java -o gen >out 2>&1 || fail "cstr.j7: status $? $(cat out)"
"$jexa7" "$fixtures/cenum.j7" --java -o gen >out 2>&1 || fail "cenum.j7: status $? $(cat out)"
grep -qxF '  private static final int[] T = { 4, 5, 6 };' gen/CENUM.java || fail "CENUM.java: $(grep T gen/CENUM.java)"
# Scalar constants and enumeration values are final fields with their values (uses are the values).
for line in '  public static final int MAXV = 10;' '  public static final int IDLE = 0;' '  public static final int FAULT = 2;'; do
    grep -qxF "$line" gen/CENUM.java || fail "CENUM.java has no line '$line'"
done
grep -qxF '  public static final String NOTE = "q\"b\\s*/x\012\351.";' gen/CSTR.java || fail "CSTR.java: $(grep NOTE gen/CSTR.java)"
# A system call is a static method of its module's library class in diagrt.libs.
"$jexa7" "$fixtures/csys.j7" --java -o gen >out 2>&1 || fail "csys.j7: status $? $(cat out)"
grep -qx 'import diagrt.libs.SYSLIB;' gen/CSYS.java || fail "CSYS.java: $(grep import gen/CSYS.java)"
grep -q 'import diagrt.libs' gen/CUSE.java 2>/dev/null && fail "CUSE.java imports a generated module"

# A record is a nested class whose record fields and arrays start as new objects.
"$jexa7" "$fixtures/crec.j7" --java -o gen >out 2>&1 || fail "crec.j7: status $? $(cat out)"
grep -qxF '    PAIR range = new PAIR();' gen/CREC.java || fail "CREC.java: $(grep range gen/CREC.java)"
grep -qxF '  PAIR p = new PAIR();' gen/CREC.java || fail "CREC.java: $(grep ' p' gen/CREC.java)"
# An open array is a Java array: upb reads its length, a CONST slice is a copy of the rest.
"$jexa7" "$fixtures/copen.j7" --java -o gen >out 2>&1 || fail "copen.j7: status $? $(cat out)"
[[ $(cat gen/COPEN.java) == *$'private static int Sum(\n  int[] v,\n  int n\n)\n'* ]] || fail "COPEN.java: $(grep -A3 'int Sum(' gen/COPEN.java)"
grep -qxF '  return Sum(java.util.Arrays.copyOfRange(v,1,v.length),2);' gen/COPEN.java || fail "COPEN.java: $(grep 'return Sum' gen/COPEN.java)"
"$jexa7" "$fixtures/jopen.j7" --java -o gen >out 2>&1 || fail "jopen.j7: status $? $(cat out)"
grep -qxF '  return ((v.length - 1)+1);' gen/JOPEN.java || fail "JOPEN.java: $(grep 'length' gen/JOPEN.java)"
# A slice passed by VAR cannot share the caller's array in Java: an error comment and status 1.
"$jexa7" "$fixtures/cslice.j7" --java >out 2>&1 && fail "cslice.j7: status 0"
grep -qF '  Count(/*ERROR - An array slice passed by VAR has no Java form */' CSLICE.java || fail "CSLICE.java: $(grep 'Count(' CSLICE.java)"
# WHEN is a try block around the guarded statements and a catch of the condition's exception
# class, which the module declares; RAISE throws it with the detail, or "null" without one.
"$jexa7" "$fixtures/jwhen.j7" --java -o gen >out 2>&1 || fail "jwhen.j7: status $? $(cat out)"
[[ $(cat gen/JWHEN.java) == *$'  try {\n    r=Check(n);\n    r=(r+1);\n  } catch (JWHEN.TOO_BIG e$1) {\n    r=(-1);\n  }\n'* ]] \
    || fail "JWHEN.java: $(grep -B3 -A3 catch gen/JWHEN.java)"
grep -qxF '    } catch (JWHEN.NEGATIVE e$2) {' gen/JWHEN.java || fail "JWHEN.java: no inner handler"
grep -qxF '    throw new JWHEN.TOO_BIG(3);' gen/JWHEN.java || fail "JWHEN.java: $(grep throw gen/JWHEN.java)"
grep -qxF '    throw new JWHEN.NEGATIVE("null");' gen/JWHEN.java || fail "JWHEN.java: $(grep throw gen/JWHEN.java)"
grep -qxF '    public NEGATIVE(Object detail) { super(8, detail); }' gen/JWHEN.java || fail "JWHEN.java: no NEGATIVE class"
# A decision tree is a loop over its nodes: legs set the next node, a LEAF returns.
"$jexa7" "$fixtures/jtree.j7" --java -o gen >out 2>&1 || fail "jtree.j7: status $? $(cat out)"
[[ $(cat gen/JTREE.java) == *$'    case 1: // NODE_Count\n      switch (n) {\n      case 0: node$ = 4; continue;\n      default: break;\n      }\n      node$ = 2; continue;\n'* ]] \
    || fail "JTREE.java: $(grep -A6 NODE_Count gen/JTREE.java)"
grep -qxF '      switch (((n>0)) ? 1 : 0) {' gen/JTREE.java || fail "JTREE.java: $(grep 'n>0' gen/JTREE.java)"
Jexa7Include=$fixtures "$jexa7" "$fixtures/cuse.j7" --java -o gen >out 2>&1 || fail "cuse.j7: status $? $(cat out)"
"$javac" -Xlint:all -Werror -d classes "$fixtures/java/RunMain.java" gen/CALC.java gen/CRUN.java gen/CUSE.java gen/CENUM.java gen/CSTR.java gen/CREC.java gen/CSYS.java gen/COPEN.java gen/JOPEN.java gen/JWHEN.java gen/JTREE.java "$fixtures/java/diagrt/libs/SYSLIB.java" \
    "$fixtures/java/diagrt/types/Diagnostic.java" "$fixtures/java/diagrt/types/DiagnosticException.java" >out 2>&1 || fail "the generated Java does not compile: $(cat out)"
java=$(dirname "$(readlink -f "$javac")")/java
if [ -x "$java" ] && [ -d classes ]; then
    { printf '14\n30\n1 2 3 4\n4\n42\n18\n-10\n1 0\n11 22 33\n28\n99 5 0\n7\n33\nn=5\n6\n18 15 10\n543\n11 -1\n111 99 101\n2 6\n'
      printf 'unhandled 8 null\n0 1 1 2\n1 0 -1\n'; } >expected
    "$java" -cp classes RunMain | diff -u expected - || fail "the run's output differs"
fi

# The demo module's Java (its text is checked in jexa7.compile) compiles but for the names of the
# outside run time that the stubs leave out: the quantity classes, the data classes and the data
# literal's object, and SYSLIB's ReadVolts, which returns a Voltage. Any other error (a name of
# the module left undeclared, a syntax error) fails.
mkdir demo
"$jexa7" "$corpus/demo.j7" --java -o demo >out 2>&1 || fail "demo.j7: status $? $(cat out)"
"$javac" -Xlint:all -d democlasses demo/DEMO.java "$fixtures/java/diagrt/libs/SYSLIB.java" \
    "$fixtures/java/diagrt/types/Diagnostic.java" "$fixtures/java/diagrt/types/DiagnosticException.java" >out 2>&1
errors=$(grep -c ': error: ' out) unknown=$(grep -c ': error: cannot find symbol$' out)
[ "$errors" = "$unknown" ] || fail "DEMO.java: errors besides unknown names: $(cat out)"
grep -E '^ *symbol: ' out | grep -vE 'symbol: +(class (Voltage|Current|Time|Component|Waveform|Data)|variable ECU_LOC|method ReadVolts\(int\))$' \
    && fail "DEMO.java: a name of its own is unknown to javac"
grep -q 'symbol: .*class Voltage' out || fail "DEMO.java: javac did not get to the names: $(cat out)"

# Names that Java reserves give error comments and status 1.
"$jexa7" "$fixtures/reserved.j7" --java >out 2>&1 && fail "reserved.j7: status 0"
for name in int class double static boolean; do
    grep -qF "/*ERROR - '$name' is a reserved word in Java */" RESV.java || fail "RESV.java: no error comment for $name"
done
[ "$(grep -c 'reserved word' RESV.java)" = 5 ] || fail "RESV.java: other error comments: $(grep reserved RESV.java)"

# Quantity types are the outside run time's classes (golden text only).
"$jexa7" "$fixtures/cquant.j7" --java >out 2>&1 || fail "cquant.j7: status $? $(cat out)"
grep -qx 'public static Voltage Power()' CQUANT.java || fail "CQUANT.java: $(grep Power CQUANT.java)"
grep -qx '  Current c;' CQUANT.java || fail "CQUANT.java: $(grep ' c' CQUANT.java)"

# Large and long-named input still gives Java that compiles: 10,000 constants, and two functions
# whose names of 31 characters differ only in the last one. K0 + K9999 = 9999.
long=AbcdefghijklmnopqrstuvwxyzABCD
{ printf 'MODULE MANY\nFUNCTION INT Pick()\nFUNCTION INT %s1()\nFUNCTION INT %s2()\nPRIVATE\n' $long $long
  for ((i = 0; i < 10000; ++i)); do echo "CONST INT K$i = $i"; done
  printf 'FUNCTION INT Pick()\nBEGIN\n  RETURN K0 + K9999\nEND\n'
  for n in 1 2; do printf 'FUNCTION INT %s%s()\nBEGIN\n  RETURN %s\nEND\n' $long $n $n; done; } >many.j7
mkdir many
"$jexa7" many.j7 --java -o many >out 2>&1 || fail "many.j7: status $? $(cat out)"
printf 'class ManyMain {\n    public static void main(String[] args) {\n        System.out.println(MANY.Pick() + " " + MANY.%s1() + " " + MANY.%s2());\n    }\n}\n' \
    $long $long >many/ManyMain.java
"$javac" -Xlint:all -Werror -d manyclasses many/ManyMain.java many/MANY.java "$fixtures/java/diagrt/types/Diagnostic.java" \
    >out 2>&1 || fail "MANY.java does not compile: $(cat out)"
if [ -x "$java" ] && [ -d manyclasses ]; then
    [ "$("$java" -cp manyclasses ManyMain)" = "9999 1 2" ] || fail "ManyMain: $("$java" -cp manyclasses ManyMain)"
fi

# Code through pointers: a record passed to a pointer argument, fields reached through it, and an
# object that create makes ("new OBJ()"); compiled and run on their own.
mkdir ptr
"$jexa7" "$fixtures/cptr.j7" --java -o ptr >out 2>&1 || fail "cptr.j7: status $? $(cat out)"
"$jexa7" "$fixtures/ccom.j7" --java -o ptr >out 2>&1 || fail "ccom.j7: status $? $(cat out)"
grep -qxF '  p=new OBJ();' ptr/CCOM.java || fail "CCOM.java: $(grep 'p=' ptr/CCOM.java)"
"$javac" -Xlint:all -Werror -d ptrclasses "$fixtures/java/PtrMain.java" ptr/CPTR.java ptr/CCOM.java \
    "$fixtures/java/diagrt/types/Diagnostic.java" >out 2>&1 || fail "the pointer Java does not compile: $(cat out)"
if [ -x "$java" ] && [ -d ptrclasses ]; then
    [ "$("$java" -cp ptrclasses PtrMain | tr '\n' ' ')" = "2202 4 " ] || fail "PtrMain: $("$java" -cp ptrclasses PtrMain)"
fi

mkdir bad && cd bad || exit 1
"$jexa7" "$corpus/many_errors.j7" --java >out 2>&1 && fail "many_errors.j7: status 0"
[ -n "$(ls | grep -v '^out$')" ] && fail "many_errors.j7 left files: $(ls)"
exit $status
