package de.zorvo.zorvovm.jvmtest;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.concurrent.TimeUnit;

/** Storage, clock and card survive the end of the JVM: one child writes and is killed, the next reads. */
public final class RestartTest {
    private RestartTest() {}

    static String run(String mode, Path data, int[] exit) throws IOException, InterruptedException {
        Process child = new ProcessBuilder(Check.javaCommand("-Dzvm.test.library=" + Check.library(),
                "-cp", System.getProperty("java.class.path"), RestartChild.class.getName(), mode, data.toString()))
                .redirectErrorStream(true).start();
        child.getOutputStream().close();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        exit[0] = child.waitFor(120, TimeUnit.SECONDS) ? child.exitValue() : -1;
        System.out.println("---- " + mode + " child ----");
        System.out.print(output);
        System.out.println("---- end of " + mode + " child ----");
        return output;
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        Path data = TestFiles.freshDataDirectory();
        int[] exit = new int[1];
        String written = run("write", data, exit);
        Check.that(exit[0] == 0 && written.contains("written") && !written.contains("FAILED"),
                "the first JVM wrote and ended");
        String read = run("read", data, exit);
        Check.that(exit[0] == 0 && read.contains("0 failed"), "the second JVM read everything back");
        for (String output : new String[] {written, read}) {
            Check.that(!output.contains("WARNING in native method") && !output.contains("FATAL ERROR in native method"),
                    "no JNI warnings in the child");
        }
        Check.finish();
    }
}
