package de.zorvo.zorvovm.jvmtest;

import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;

/**
 * The JVM tests' assertions: each check prints one line; {@link #finish} sets the exit code. Checks may
 * come from several threads of one test (cases that run beside each other).
 */
final class Check {
    private static int passed;
    private static int failed;

    private Check() {}

    static synchronized void that(boolean condition, String what) {
        if (condition) {
            passed++;
            System.out.println("ok     " + what);
        } else {
            failed++;
            System.out.println("FAILED " + what);
        }
    }

    static void equal(long expected, long actual, String what) {
        that(expected == actual, what + " (expected " + expected + ", got " + actual + ")");
    }

    static void atLeast(long minimum, long actual, String what) {
        that(actual >= minimum, what + " (at least " + minimum + ", got " + actual + ")");
    }

    /**
     * Slack on every wait for a condition: {@code millis} is what the wait takes on a quiet machine,
     * and a machine loaded by other builds and tests may take many times that. A condition that
     * holds returns at once, so the slack costs only a failing test its time.
     */
    static final long SLACK = 10;

    /** Waits up to {@code millis} times the slack for the condition; true once it holds. */
    static boolean eventually(long millis, BooleanSupplier condition) {
        long end = System.nanoTime() + millis * SLACK * 1_000_000;
        while (!condition.getAsBoolean()) {
            if (System.nanoTime() > end) {
                return false;
            }
            sleep(5);
        }
        return true;
    }

    static void sleep(long millis) {
        try {
            Thread.sleep(millis);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /**
     * The start of a child JVM's command: JNI checked, and the launcher's options (C1 only, the
     * serial collector, ...; the test program was given them), as the host's children are short runs.
     */
    static List<String> javaCommand(String... more) {
        List<String> command = new ArrayList<>(List.of(Paths.get(System.getProperty("java.home"), "bin", "java")
                .toString(), "-Xcheck:jni"));
        for (String option : System.getProperty("zvm.test.jvm.options", "").split(" ")) {
            if (!option.isEmpty()) {
                command.add(option);
            }
        }
        command.addAll(List.of(more));
        return command;
    }

    /**
     * The command of a host child JVM as the launcher starts it (its jar alone on the class path,
     * with the class archive made beside it), JNI checked, then {@code more}: the program and its
     * arguments.
     */
    static List<String> hostCommand(String... more) {
        return hostJvm("de.zorvo.zorvovm.Main", "", more);
    }

    /**
     * The command of a JVM that runs the host's refusals one after another (MainCases of the tests'
     * jar, put after the host's jar), started as a host is.
     */
    static List<String> casesCommand() {
        return hostJvm("de.zorvo.zorvovm.MainCases", java.io.File.pathSeparator + classPathEntry("zvm-jvm-tests.jar"));
    }

    private static String classPathEntry(String name) {
        for (String entry : System.getProperty("java.class.path").split(java.io.File.pathSeparator)) {
            if (entry.endsWith(name)) {
                return entry;
            }
        }
        throw new IllegalStateException(name + " is not on the class path");
    }

    private static List<String> hostJvm(String main, String moreClassPath, String... more) {
        String jar = classPathEntry("zorvovm-host.jar");
        List<String> command = javaCommand("-Dzorvovm.library=" + library());
        java.nio.file.Path archive = Paths.get(jar).resolveSibling("zorvovm-host.jsa");
        if (java.nio.file.Files.isRegularFile(archive)) {
            command.addAll(List.of("-XX:SharedArchiveFile=" + archive, "-Xlog:cds=off", "-Xlog:cds+dynamic=off"));
        }
        command.addAll(List.of("-cp", jar + moreClassPath, main));
        command.addAll(List.of(more));
        return command;
    }

    /**
     * Ends a child (SIGKILL when {@code forcibly}, else SIGTERM) and waits for it; false when it
     * did not end in time. Through its process handle: Process.destroy and destroyForcibly close
     * this side of the child's pipes at once, and what the child printed last, still in the pipe,
     * would be lost to a reader. So a reader of its output reads on to the end.
     */
    static boolean end(Process child, boolean forcibly) throws InterruptedException {
        if (forcibly) {
            child.toHandle().destroyForcibly();
        } else {
            child.toHandle().destroy();
        }
        return child.waitFor(60, TimeUnit.SECONDS);
    }

    /** The path of the library under test (set by the test runner). */
    static String library() {
        return System.getProperty("zvm.test.library");
    }

    /** Ends the test program; the kernel's daemon threads end with it. */
    static synchronized void finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
