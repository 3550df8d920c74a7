package de.zorvo.zorvovm.jvmtest;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import java.util.Random;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Settings survive the end of the JVM: a saved counter is there after a restart, and a JVM killed
 * during a stream of saves leaves settings that load as one of the saved states.
 */
public final class StorageRestartTest {
    private static final Pattern LOADED = Pattern.compile("loaded mask (-?\\d+) block1 (-?\\d+) block2 (-?\\d+)");

    private StorageRestartTest() {}

    static Process start(String mode, Path data, String... more) throws IOException {
        List<String> command = Check.javaCommand("-Dzvm.test.library=" + Check.library(), "-cp",
                System.getProperty("java.class.path"), StorageChild.class.getName(), mode, data.toString());
        command.addAll(List.of(more));
        Process child = new ProcessBuilder(command).redirectErrorStream(true).start();
        child.getOutputStream().close();
        return child;
    }

    static String run(String mode, Path data, String... more) throws IOException, InterruptedException {
        Process child = start(mode, data, more);
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        boolean ended = child.waitFor(120, TimeUnit.SECONDS);
        System.out.print("---- " + mode + " ----\n" + output);
        Check.that(ended && child.exitValue() == 0, "the " + mode + " child ended well");
        Check.that(!output.contains("WARNING in native method") && !output.contains("FATAL ERROR in native method"),
                "no JNI warnings in the child");
        return output;
    }

    /** Mask, block-1 counter and block-2 counter that a child loaded at its start, from its output. */
    static int[] loaded(String output) {
        Matcher matcher = LOADED.matcher(output);
        boolean found = matcher.find();
        Check.that(found, "the child says what it loaded");
        return found ? new int[] {Integer.parseInt(matcher.group(1)), Integer.parseInt(matcher.group(2)),
            Integer.parseInt(matcher.group(3))} : new int[] {-1, -1, -1};
    }

    /** The load of a restart after a kill: both blocks, each at one of the saved states after {@code last}. */
    static void checkAfterKill(int[] loaded, int last) {
        Check.equal(0, loaded[0], "after the kill both blocks load from storage");
        for (int block = 1; block <= 2; block++) {
            int counter = loaded[block];
            Check.that(counter == last || counter == last + 1, "block " + block + " holds " + counter
                    + ", one of the saved states after " + last);
        }
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        Path data = TestFiles.freshDataDirectory();
        String first = run("set", data, "4242");
        Check.that(first.contains("loaded mask 17 "), "the first start finds empty storage");
        Check.that(first.contains("saved 4242"), "the counter was saved");

        // Each restart's load is checked in the output of the next child, which loads as it
        // starts, before it saves anything.
        Random random = new Random(20);
        int next = 100;
        int last = -1;
        for (int round = 0; round < 4; round++) {
            Process child = start("stream", data, Integer.toString(next));
            BufferedReader lines = new BufferedReader(new InputStreamReader(child.getInputStream(),
                    StandardCharsets.UTF_8));
            // A reader thread keeps the last save the child reported, also the ones that
            // come between the kill decision and the kill.
            AtomicInteger lastSaved = new AtomicInteger(-1);
            AtomicReference<String> loadedLine = new AtomicReference<>("");
            AtomicInteger jniWarnings = new AtomicInteger();
            AtomicReference<IOException> readFailure = new AtomicReference<>();
            Semaphore reported = new Semaphore(0);
            Thread reader = new Thread(() -> {
                try {
                    String line;
                    while ((line = lines.readLine()) != null) {
                        if (line.contains("WARNING in native method") || line.contains("FATAL ERROR in native method")) {
                            jniWarnings.incrementAndGet();
                        }
                        if (line.startsWith("loaded ")) {
                            loadedLine.set(line);
                        } else if (line.startsWith("saved ")) {
                            lastSaved.set(Integer.parseInt(line.substring(6)));
                            reported.release();
                        }
                    }
                } catch (IOException e) {
                    readFailure.set(e);
                }
            });
            reader.start();
            reported.acquire(2 + random.nextInt(4));
            Thread.sleep(random.nextInt(150));
            // The saves the child reported before it died are all read, also those still in the pipe.
            Check.that(Check.end(child, true), "the stream child ended");
            reader.join(60000);
            Check.that(!reader.isAlive() && readFailure.get() == null, "the stream child's output was read to its end"
                    + (readFailure.get() != null ? " (" + readFailure.get().getMessage() + ")" : ""));
            Check.equal(0, jniWarnings.get(), "no JNI warnings in the stream child");
            int[] loaded = loaded(loadedLine.get());
            if (round == 0) {
                Check.equal(0, loaded[0], "the restart loads both blocks");
                Check.equal(4242, loaded[1], "block 1 holds the saved counter");
                Check.equal(4242, loaded[2], "block 2 holds the saved counter");
            } else {
                checkAfterKill(loaded, last);
            }
            last = lastSaved.get();
            Check.that(last >= next, "the stream saved before it was killed");
            next = last + 100;
        }
        // Leaves storage of a complete save for the checker.
        checkAfterKill(loaded(run("set", data, "777")), last);
        Check.finish();
    }
}
