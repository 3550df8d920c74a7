package de.zorvo.zorvovm.jvmtest;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.TimeUnit;

/** A fatal stop in a child JVM: the report, the host's reportFatalError, the end of the process. */
public final class FatalTest {
    private FatalTest() {}

    public static void main(String[] args) throws IOException, InterruptedException {
        Process child = new ProcessBuilder(Check.javaCommand("-Dzvm.test.library=" + Check.library(),
                "-cp", System.getProperty("java.class.path"), FatalChild.class.getName()))
                .redirectErrorStream(true).start();
        child.getOutputStream().close();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        boolean ended = child.waitFor(60, TimeUnit.SECONDS);
        // The child's output goes into this test's output, where the runner looks for JNI warnings too.
        System.out.println("---- child output ----");
        System.out.print(output);
        System.out.println("---- end of child output ----");

        Check.that(ended, "the child ends");
        Check.that(ended && child.exitValue() != 0, "the child ends with a failure status");
        Check.that(output.contains("nativeRun: 0"), "the child's controller started");
        int report = output.indexOf("==== FATAL ERROR - GURU MEDITATION ====");
        Check.that(report >= 0, "the report's header is printed");
        // The host prints the report as the library hands it over: the same lines, aligned, with the
        // blank lines around it.
        String whole = "\n\n==== FATAL ERROR - GURU MEDITATION ====\nError: -1021\nMessage: Reset requested\n"
                + "File    : ZorvoVM2/src/Platform/JniPlatform\nLine    : 147\nNot supported on JNI platform\n\n";
        Check.that(output.contains(whole), "the report is printed whole, line for line");
        int marker = output.indexOf(FatalChild.MARKER + "\n");
        Check.that(marker > report && report >= 0, "reportFatalError is called after the report");
        Check.that(!output.contains("the reset request returned"), "the fatal stop does not return");
        Check.that(!output.contains("WARNING in native method") && !output.contains("FATAL ERROR in native method"),
                "the child has no JNI warnings");
        Check.finish();
    }
}
