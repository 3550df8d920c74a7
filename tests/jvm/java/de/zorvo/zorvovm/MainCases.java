package de.zorvo.zorvovm;

import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.EOFException;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;

/**
 * Command lines that the host refuses before its controller starts, run through {@link Main#run}
 * one after another in this one JVM, which the tests start as the launcher starts the host (its
 * exec line with this class): what a JVM start each would cost the tests' processors, they pay
 * once (tests/jvm/prestart.py).
 *
 * <p>Each case on standard input is its number of arguments and each argument as UTF-8, each
 * length a 4-byte big-endian number before its bytes. Its answer on standard output is the exit
 * status, then the bytes the host printed to standard output and to standard error, in the
 * encodings of the launcher's streams. A case that gets as far as the controller's start does not
 * start it: its status is {@link #STARTS}, and the directory it took is let go, as after every case.
 */
public final class MainCases {
    /** The status of a case that would start the controller: it is no refusal. */
    static final int STARTS = -2;

    private MainCases() {}

    public static void main(String[] args) throws IOException, InterruptedException {
        DataInputStream cases = new DataInputStream(new BufferedInputStream(System.in));
        DataOutputStream answers = new DataOutputStream(new BufferedOutputStream(new FileOutputStream(
                FileDescriptor.out)));
        Charset outCharset = streamCharset("sun.stdout.encoding");
        Charset errCharset = streamCharset("sun.stderr.encoding");
        for (;;) {
            String[] line;
            try {
                line = new String[cases.readInt()];
            } catch (EOFException e) {
                return;
            }
            for (int i = 0; i < line.length; i++) {
                line[i] = new String(bytes(cases), StandardCharsets.UTF_8);
            }
            MainAccess.Printed printed = MainAccess.caught(line, checked -> STARTS, outCharset, errCharset);
            answers.writeInt(printed.status);
            write(answers, printed.out);
            write(answers, printed.err);
            answers.flush();
        }
    }

    /** The encoding of a standard stream as the JVM chose it: the launcher's property, else the locale's. */
    private static Charset streamCharset(String property) {
        String name = System.getProperty(property);
        return name != null && Charset.isSupported(name) ? Charset.forName(name) : Charset.defaultCharset();
    }

    private static byte[] bytes(DataInputStream in) throws IOException {
        byte[] bytes = new byte[in.readInt()];
        in.readFully(bytes);
        return bytes;
    }

    private static void write(DataOutputStream out, byte[] bytes) throws IOException {
        out.writeInt(bytes.length);
        out.write(bytes);
    }
}
