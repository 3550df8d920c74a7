package de.zorvo.zorvovm.jvmtest;

import java.io.BufferedReader;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;

/**
 * The host's command line on storage that fails: block 2 set from the host and saved at a stop,
 * an immutable area file (read-only for the run: the settings are read, a set fails fast, the good
 * copies stay), an area that is a directory, and two hosts on one data directory (also once the
 * first one's lock file was removed).
 *
 * <p>A host's start costs the machine about half a second of processor time: the command lines
 * that the host refuses before its controller starts run in one JVM ({@link Refusals}), and the
 * cases on a data directory with settings follow each other on one (from {@link #firstStart} on),
 * each case's start the previous one's next start.
 */
public final class StorageFaultTest {
    private StorageFaultTest() {}

    /** A finished host: its exit status, its output and how long it ran. */
    static final class Run {
        final int status;
        final String output;
        final long millis;

        Run(int status, String output, long millis) {
            this.status = status;
            this.output = output;
            this.millis = millis;
        }
    }

    static final String COUNT = "Heizung_RelaisAnforderung1_AnzahlAnforderungen";
    static final String SETTING = "Heizung_Heizkreis3_TSommerNacht";

    /** The refusals of all cases, in one JVM. */
    static final Refusals REFUSALS = new Refusals();

    /**
     * The command lines that the host refuses before its controller starts, run through its Main
     * one after another in one JVM started as a host is (MainCases, as tests/jvm/prestart.py runs
     * them): each gives its exit status and what it printed. A case that would start the controller
     * is not started: its status is -2.
     */
    static final class Refusals {
        private Process cases;
        private DataOutputStream lines;
        private DataInputStream answers;

        synchronized Run run(Path data, String... options) throws IOException {
            long start = System.nanoTime();
            if (cases == null) {
                cases = new ProcessBuilder(Check.casesCommand()).redirectError(ProcessBuilder.Redirect.INHERIT).start();
                lines = new DataOutputStream(cases.getOutputStream());
                answers = new DataInputStream(cases.getInputStream());
            }
            List<String> args = new ArrayList<>(List.of("--data", data.toString()));
            args.addAll(List.of(options));
            lines.writeInt(args.size());
            for (String arg : args) {
                byte[] bytes = arg.getBytes(StandardCharsets.UTF_8);
                lines.writeInt(bytes.length);
                lines.write(bytes);
            }
            lines.flush();
            int status = answers.readInt();
            String output = new String(block(), StandardCharsets.UTF_8) + new String(block(), StandardCharsets.UTF_8);
            if (status == -2) {
                output += "(this case got as far as the controller's start: it is no refusal)\n";
            }
            System.out.print("---- refused " + String.join(" ", options) + " ----\n" + output);
            return new Run(status, output, (System.nanoTime() - start) / 1_000_000);
        }

        private byte[] block() throws IOException {
            byte[] bytes = new byte[answers.readInt()];
            answers.readFully(bytes);
            return bytes;
        }

        synchronized void close() throws IOException, InterruptedException {
            if (cases != null) {
                lines.close();
                Check.that(cases.waitFor(60, TimeUnit.SECONDS) && cases.exitValue() == 0, "the refusals' JVM ended well");
            }
        }
    }

    static List<String> command(Path data, String... options) {
        List<String> command = Check.hostCommand("--data", data.toString());
        command.addAll(List.of(options));
        return command;
    }

    static Run host(Path data, String... options) throws IOException, InterruptedException {
        long start = System.nanoTime();
        Process child = new ProcessBuilder(command(data, options)).redirectErrorStream(true).start();
        child.getOutputStream().close();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        Check.that(child.waitFor(120, TimeUnit.SECONDS), "the host ended");
        // One print: the cases run beside each other.
        System.out.print("---- host " + String.join(" ", options) + " ----\n" + output);
        Check.that(!output.contains("WARNING in native method") && !output.contains("FATAL ERROR in native method"),
                "no JNI warnings in the host");
        return new Run(child.exitValue(), output, (System.nanoTime() - start) / 1_000_000);
    }

    /** A headless host, returned once it runs; its console takes commands. */
    static Process startHeadless(Path data) throws IOException {
        return startHeadless(data, new Semaphore(0));
    }

    /** As above; {@code advanced} is released for each "Advanced" line of the console. */
    static Process startHeadless(Path data, Semaphore advanced, String... options) throws IOException {
        return startHeadless(data, advanced, new LinkedBlockingQueue<>(), options);
    }

    /** As above; {@code printed} takes every line the host prints, from its first on. */
    static Process startHeadless(Path data, Semaphore advanced, BlockingQueue<String> printed, String... options)
            throws IOException {
        List<String> hostLine = command(data, "--headless");
        hostLine.addAll(List.of(options));
        Process child = new ProcessBuilder(hostLine).redirectErrorStream(true).start();
        BufferedReader lines = new BufferedReader(new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8));
        StringBuilder seen = new StringBuilder();
        for (String line = lines.readLine(); line != null; line = lines.readLine()) {
            seen.append(line).append('\n');
            printed.add(line);
            if (line.startsWith("The controller runs")) {
                // Keep draining, so that the host never blocks on its output.
                Thread drain = new Thread(() -> {
                    try {
                        for (String rest = lines.readLine(); rest != null; rest = lines.readLine()) {
                            seen.append(rest).append('\n');
                            printed.add(rest);
                            if (rest.startsWith("Advanced ")) {
                                advanced.release();
                            }
                        }
                    } catch (IOException e) {
                        // The host ended.
                    }
                    System.out.print("---- headless host ----\n" + seen);
                });
                drain.start();
                return child;
            }
        }
        System.out.print(seen);
        throw new IllegalStateException("the headless host did not start");
    }

    /** Runs the controller of a headless host {@code time} forward and waits until it is there. */
    static void advance(Process headless, Semaphore advanced, String time) throws IOException, InterruptedException {
        headless.getOutputStream().write(("advance " + time + "\n").getBytes(StandardCharsets.UTF_8));
        headless.getOutputStream().flush();
        Check.that(advanced.tryAcquire(60, TimeUnit.SECONDS), "the headless host advanced " + time);
    }

    static int number(String output, String name) {
        for (String line : output.split("\n")) {
            // NAME = text   [raw N]
            int raw = line.lastIndexOf("[raw ");
            if (line.startsWith(name + " = ") && raw > 0 && line.endsWith("]")) {
                return Integer.parseInt(line.substring(raw + 5, line.length() - 1).trim());
            }
        }
        throw new IllegalStateException("no " + name + " in the output");
    }

    static void noStackTrace(Run run, String what) {
        Check.that(!run.output.contains("\tat ") && !run.output.contains("Exception"), what + ": no stack trace");
    }

    static void chattr(String flag, Path file) throws IOException, InterruptedException {
        Process p = new ProcessBuilder("chattr", flag, file.toString()).redirectErrorStream(true).start();
        p.getInputStream().readAllBytes();
        if (!p.waitFor(10, TimeUnit.SECONDS) || p.exitValue() != 0) {
            throw new IOException("chattr " + flag + " failed");
        }
    }

    /** A storage line the controller prints beside the host's own line for the same fault. */
    static long storageLines(Run run) {
        return run.output.lines().filter(l -> l.startsWith("Storage")).count();
    }

    static boolean chattrWorks(Path probe) throws IOException, InterruptedException {
        Files.writeString(probe, "probe");
        try {
            chattr("+i", probe);
            chattr("-i", probe);
            return true;
        } catch (IOException e) {
            System.out.println("chattr is not available here; immutable files are not tried: " + e.getMessage());
            return false;
        } finally {
            Files.deleteIfExists(probe);
        }
    }

    /**
     * An immutable lock file (as a read-only mount or directory would be): the host runs read-only
     * and says so in one line; a get works, a set fails with that reason; "another host" is said
     * only when one holds the lock (that one in {@link #twoHosts}). The directory is the one of
     * {@link #vanishedDirectory}, whose last set this case's get reads ({@code kept} checks it).
     */
    static void readOnlyDirectories(Path root, Path data, String kept) throws IOException, InterruptedException {
        if (!chattrWorks(root.resolve("probe-readonly"))) {
            Check.that(host(data, "--get", "Language").output.contains("Language = English"), kept);
            return;
        }
        Path lock = data.resolve("lock");
        chattr("+i", lock);
        try {
            Run get = host(data, "--get", "Language");
            Check.that(get.output.contains("Language = English"), kept);
            Check.that(get.status == 0 && get.output.contains("Language = English"), "a get works read-only");
            Check.that(get.output.contains("Storage: the data directory " + data + " is read-only for this run: its lock "
                    + "file cannot be written (the operation is not permitted)"), "the read-only run is told, with why");
            Check.equal(1L, storageLines(get), "in one line");
            Check.that(!get.output.contains("another host uses") && !get.output.contains("not saved at the stop"),
                    "no other host and no failed stop after a plain get");
            Run set = REFUSALS.run(data, "--set", "Language=Deutsch");
            Check.equal(1, set.status, "a set on a read-only directory ends with 1");
            Check.that(set.output.contains("Error: --set Language=Deutsch: the data directory " + data + " is read-only "
                    + "(its lock file cannot be written"), "and is refused with the read-only reason");
            Check.that(!set.output.contains("Language = ") && storageLines(set) == 0,
                    "before anything is said to be set");
            noStackTrace(set, "--set on a read-only directory");
        } finally {
            chattr("-i", lock);
        }
    }

    /**
     * An immutable statistics file fails no set; then the whole data directory removed while a host
     * runs, twice. Each case's host is the previous case's next start, which first reads what that
     * one saved: the first is the next start of {@link #twoHosts} on its directory ({@code
     * twoHostsKept} checks what it reads).
     */
    static void readOnlyStatistics(Path root, Path data, Kept twoHostsKept) throws IOException, InterruptedException {
        if (chattrWorks(root.resolve("probe-statistics"))) {
            Path statistics = data.resolve("storage").resolve("area-0.bin");
            chattr("+i", statistics);
            try {
                Run set = host(data, "--get", "Language", "--get", SETTING, "--set", "Language=Deutsch");
                twoHostsKept.check(set);
                Check.that(set.status == 0 && set.output.contains("The settings are saved."),
                        "an unwritable statistics area fails no set whose settings were saved");
                Check.that(set.output.contains("(the operation is not permitted)"), "a permission error names the reason");
            } finally {
                chattr("-i", statistics);
            }
            vanishedDirectory(root, data, "Language = Deutsch", "the next healthy run finds the value set");
        } else {
            twoHostsKept.check(host(data, "--get", "Language", "--get", SETTING));
            vanishedDirectory(root, data, "Language = English", "the directory of two hosts holds its language");
        }
    }

    /**
     * The whole data directory removed while a host runs: the host takes its lock again, a second
     * host refuses, and the first one's stop fails (its storage files are gone) with status 1. The
     * first host reads the language its directory holds ({@code holds}, checked as {@code what}).
     * The next start after it is the read-only directory's.
     */
    static void vanishedDirectory(Path root, Path data, String holds, String what) throws IOException,
            InterruptedException {
        // A controller whose time runs changes its statistics every second; one whose time is held
        // has nothing left to save at the stop, and its settings went with the files all the same.
        vanishedWhileRunning(data, holds, what);
        vanishedWhileRunning(data, "Language = English", "and keeps its values", "--speed", "0");
        readOnlyDirectories(root, data, "and keeps its values");
    }

    static void vanishedWhileRunning(Path data, String holds, String what, String... options) throws IOException,
            InterruptedException {
        BlockingQueue<String> printed = new LinkedBlockingQueue<>();
        Process first = startHeadless(data, new Semaphore(0), printed, options);
        say(first, "get Language");
        String started = take(printed, "Language = ");
        Check.that(started.contains(holds) && started.lines().noneMatch(l -> l.startsWith("Storage")), what);
        TestFiles.deleteTree(data);
        Path lock = data.resolve("lock");
        Check.that(Check.eventually(5000, () -> Files.exists(lock)), "the running host took the lock again");
        Run second = REFUSALS.run(data, "--get", "Language");
        Check.that(second.status != 0 && second.output.contains("Error: another host uses the data directory"),
                "a second host does not start beside the first");
        Check.that(Check.end(first, false), "the first host stopped");
        Check.equal(1, first.exitValue(), "its failed save at the stop ends it with 1 " + List.of(options));
        Run fresh = host(data, "--set", "Language=English");
        Check.equal(0, fresh.status, "the directory works again for a new host");
    }

    /** A stop right after the start: no stack trace, whenever it comes. */
    static void earlyStops(Path root) throws IOException, InterruptedException {
        for (int delay : new int[] {150, 300, 450, 600}) {
            // A folder of its own for each delay: what one run made is not taken for another's.
            Path folder = Files.createDirectories(root.resolve("early-" + delay));
            Path data = folder.resolve("data");
            Path log = root.resolve("early-" + delay + ".log");
            Process child = new ProcessBuilder(command(data, "--headless")).redirectErrorStream(true)
                    .redirectOutput(log.toFile()).start();
            Thread.sleep(delay);
            child.destroy();
            Check.that(child.waitFor(60, TimeUnit.SECONDS), "stopped after " + delay + " ms");
            String output = Files.readString(log);
            // A signal while the JVM sets itself up, before any of the host's code runs, begins the
            // JVM's shutdown, and the JVM's next phase then fails: its own end, which no host code
            // can take (the launcher execs the JVM). Only its two lines, with nothing made, are it.
            if (JVM_SET_UP.matcher(output).matches()) {
                Check.that(!Files.exists(data), "the JVM's own end after " + delay + " ms made nothing");
                continue;
            }
            Check.that(!output.contains("Exception") && !output.contains("\tat "),
                    "no stack trace for a stop after " + delay + " ms: " + output.lines().findFirst().orElse(""));
            // A stop once the console printed its first frame: the picture's rows repeat (a blank
            // display's are all alike), its lines of words do not.
            java.util.List<String> told = output.lines().filter(line -> !line.isBlank() && !picture(line)).collect(
                    java.util.stream.Collectors.toList());
            Check.that(told.size() == new java.util.HashSet<>(told).size(),
                    "each line once for a stop after " + delay + " ms: " + output);
        }
    }

    /** A line of a frame's picture in the console: its box or a row of it, in Unicode or ASCII. */
    private static boolean picture(String line) {
        return !line.isEmpty() && "│┌└|+".indexOf(line.charAt(0)) >= 0;
    }

    /**
     * The whole output of the JVM's own end while it sets itself up: its two lines, at times with
     * the JDK's own frames (java.base) under them and a blank line, never one of the host's.
     */
    private static final java.util.regex.Pattern JVM_SET_UP = java.util.regex.Pattern.compile(
            "Error occurred during initialization of VM\njava\\.lang\\.InternalError: Bad level: [^\n]*"
            + "(\n\tat (java|jdk\\.internal)\\.[\\w.$]+\\(java\\.base@[^\n]*\\))*\n*");

    /**
     * A full disk on a fresh directory: the storage areas are not begun, and the refused set tells
     * why in its one line.
     */
    static void fullDisk(Path root) throws IOException, InterruptedException {
        Path mount = root.resolve("full");
        if (!TestFiles.mountTmpfs(mount, "64k")) {
            System.out.println("no tmpfs can be mounted here; the full disk is not tried");
            return;
        }
        try {
            Run set = host(mount.resolve("data"), "--set", "Language=English");
            Check.equal(1, set.status, "a set on a full disk ends with 1");
            Check.equal(0L, set.output.lines().filter(l -> l.startsWith("Storage area")).count(),
                    "the full disk is told in the refusal's line alone");
            Check.that(!set.output.contains("could not be written;") && !set.output.contains("saved now"),
                    "the controller does not tell it again");
            Check.that(set.output.contains("Error: --set Language=English: nothing can be kept in this run: storage "
                    + "area 1, which keeps the settings, is read-only: it cannot be made (the storage areas need 4.0 MiB,"
                    + " and the disk has "), "the refused set says why");
            Check.that(!Files.exists(mount.resolve("data").resolve("storage").resolve("area-0.bin"))
                    && !Files.exists(mount.resolve("data").resolve("storage").resolve("area-1.bin")),
                    "no storage area is begun");
        } finally {
            Check.that(TestFiles.unmount(mount), "the full disk's tmpfs is unmounted");
        }
    }

    /** Reads the headless host's lines until one starts with {@code start}; the lines read. */
    static String until(BufferedReader lines, String start) throws IOException {
        StringBuilder seen = new StringBuilder();
        for (String line = lines.readLine(); line != null; line = lines.readLine()) {
            seen.append(line).append('\n');
            if (line.startsWith(start)) {
                return seen.toString();
            }
        }
        throw new IllegalStateException("the host ended before \"" + start + "\":\n" + seen);
    }

    static void say(Process headless, String command) throws IOException {
        headless.getOutputStream().write((command + "\n").getBytes(StandardCharsets.UTF_8));
        headless.getOutputStream().flush();
    }

    /**
     * The data disk fills while the host runs: an input and a time set are answered as set for
     * the run and not kept, each told in one line, with no stack trace and no temporary file left;
     * once there is room again, both are kept.
     */
    static void fullWhileRunning(Path root) throws IOException, InterruptedException {
        Path mount = root.resolve("filling");
        if (!TestFiles.mountTmpfs(mount, "8m")) {
            System.out.println("no tmpfs can be mounted here; the disk filling up is not tried");
            return;
        }
        Path data = mount.resolve("data");
        Path fill = mount.resolve("fill");
        try {
            Process headless = new ProcessBuilder(command(data, "--headless", "--ascii")).redirectErrorStream(true)
                    .start();
            BufferedReader lines = new BufferedReader(new InputStreamReader(headless.getInputStream(),
                    StandardCharsets.UTF_8));
            StringBuilder output = new StringBuilder(until(lines, "The controller runs"));
            try (java.io.OutputStream out = Files.newOutputStream(fill)) {
                byte[] block = new byte[65536];
                while (true) {
                    out.write(block);
                }
            } catch (IOException e) {
                // The disk is full.
            }
            say(headless, "input S1 45C");
            String input = until(lines, "S1 = ");
            say(headless, "set Systemzeit=12:00");
            String clock = until(lines, "Systemzeit = ");
            output.append(input).append(clock);
            Files.delete(fill);
            say(headless, "input S2 30C");
            String again = until(lines, "S2 = ");
            output.append(again);
            say(headless, "quit");
            output.append(new String(headless.getInputStream().readAllBytes(), StandardCharsets.UTF_8));
            Check.that(headless.waitFor(60, TimeUnit.SECONDS), "the host ended");
            String all = output.toString();
            System.out.print("---- host on a disk that fills ----\n" + all);
            Check.that(!all.contains("\tat ") && !all.contains("Exception"), "a full disk: no stack trace");
            Check.equal(1L, input.lines().filter(l -> l.startsWith("Inputs:")).count(), "the inputs not kept: one line");
            Check.that(input.contains("S1 = ") && input.contains("not kept"), "the input is said to be set, not kept");
            Check.equal(1L, clock.lines().filter(l -> l.startsWith("Clock:")).count(), "the time not kept: one line");
            Check.that(!clock.contains("also after a restart") && clock.contains("for this run"),
                    "the time set is not said to last after a restart");
            Check.that(again.contains("Inputs: the inputs set by hand: kept now") && !again.contains("not kept"),
                    "with room again the inputs are kept");
            Check.that(Files.readString(data.resolve("inputs")).lines().count() == 3,
                    "both inputs are in the inputs file");
            try (java.util.stream.Stream<Path> files = Files.list(data)) {
                Check.that(files.noneMatch(f -> f.getFileName().toString().endsWith(".tmp")),
                        "no temporary file is left");
            }
        } finally {
            Files.deleteIfExists(fill);
            Check.that(TestFiles.unmount(mount), "the filling disk's tmpfs is unmounted");
        }
    }

    /**
     * Block 2 set from the host is stored; so is block 2 at a clean stop. The data directory is the
     * one of {@link #firstStart}, and this case's first start is its next. Its first set also sets
     * what the cases after it read (the language, a plant setting, the operator code), and its last
     * start's next is the one of {@link #immutableArea}.
     */
    static void blockTwo(Path root, Path data) throws IOException, InterruptedException {
        Run run = host(data, "--set", COUNT + "=5", "--set", "Language=English", "--set", SETTING + "=15",
                "--set", "Bedienercode=9843");
        Check.that(!run.output.contains("Storage:"), "the first run stored its settings before it ended");
        Check.that(run.status == 0 && run.output.contains("The settings are saved."),
                "block 2, the language, the plant's first setting and the operator code set and saved");
        run = host(data, "--get", COUNT, "--set", COUNT + "=6");
        Check.equal(5, number(run.output, COUNT), "block 2 kept the value set");
        // The next start is the headless host whose stop saves the seconds it counted.
        Semaphore advanced = new Semaphore(0);
        BlockingQueue<String> printed = new LinkedBlockingQueue<>();
        Process headless = startHeadless(data, advanced, printed);
        say(headless, "get " + COUNT + "\nget Betriebssekunden");
        String started = take(printed, "Betriebssekunden = ");
        Check.equal(6, number(started, COUNT), "block 2 kept the second value set");
        Check.that(!started.contains("Storage:"), "a storage without faults tells nothing");
        int before = number(started, "Betriebssekunden");
        advance(headless, advanced, "3s");
        Check.that(Check.end(headless, false), "the headless host stopped");
        // The next start is the immutable area's, which first reads the seconds.
        immutableArea(root, data, after -> Check.that(number(after.output, "Betriebssekunden") >= before + 2,
                "the operating seconds counted during the run were saved at the stop"));
    }

    /** A check of what a case's next start read, which the next case's start reads first. */
    interface Kept {
        void check(Run next);
    }

    /** The lines a host printed, up to the first that starts with {@code start}. */
    static String take(BlockingQueue<String> printed, String start) throws InterruptedException {
        StringBuilder seen = new StringBuilder();
        for (String line = printed.poll(60, TimeUnit.SECONDS); line != null; line = printed.poll(60, TimeUnit.SECONDS)) {
            seen.append(line).append('\n');
            if (line.startsWith(start)) {
                return seen.toString();
            }
        }
        throw new IllegalStateException("no line \"" + start + "\" from the host:\n" + seen);
    }

    /**
     * Two hosts on one data directory: the second refuses, also where the lock file cannot be
     * written (it is named as another host, not as a read-only directory), and once the first one's
     * lock file was removed while it runs: the first holds the storage areas, so nothing the second
     * could report saved is lost; the first saves on. The cases follow each other on one first host,
     * which starts on the directory of {@link #immutableArea}: it first reads what that case kept
     * ({@code afterImmutable}: its area was immutable for two runs). The next start is the one of
     * {@link #readOnlyStatistics}, which first reads what the first host kept.
     */
    static void twoHosts(Path root, Path data, boolean afterImmutable) throws IOException, InterruptedException {
        Semaphore advanced = new Semaphore(0);
        BlockingQueue<String> printed = new LinkedBlockingQueue<>();
        Process first = startHeadless(data, advanced, printed);
        if (afterImmutable) {
            say(first, "get Bedienercode\nget " + COUNT);
            String read = take(printed, COUNT + " = ");
            Check.that(read.contains("Bedienercode = 9843"), "the good copies stayed");
            Check.equal(6, number(read, COUNT), "block 2 stayed");
        }
        Run run = REFUSALS.run(data, "--get", "Betriebssekunden");
        Check.that(run.status != 0 && run.output.contains("Error: another host uses the data directory"),
                "a second host on the data directory refuses to start");
        // Another host that holds the lock is named as such (readOnlyDirectories: none holds it).
        if (chattrWorks(root.resolve("probe-two"))) {
            Path lock = data.resolve("lock");
            chattr("+i", lock);
            try {
                Run second = REFUSALS.run(data, "--get", "Language");
                Check.that(second.status != 0 && second.output.contains("Error: another host uses the data directory"),
                        "another host is named when it holds the lock");
            } finally {
                chattr("-i", lock);
            }
        }
        Files.delete(data.resolve("lock"));
        // The first host takes its lock file back within seconds: the second meets that, or, before it
        // does, the areas the first holds. Either refuses it.
        Run second = REFUSALS.run(data, "--set", "Language=Deutsch");
        Check.that(second.status == 1 && second.output.contains("Error: another host uses the data directory " + data
                + " (it holds " + data) && !second.output.contains("saved"),
                "a second host refuses to start beside the first, whose lock file was removed");
        say(first, "set " + SETTING + "=16");
        advance(first, advanced, "1s");
        Check.that(Check.end(first, false), "the first host stopped");
        // An area another process holds, with the lock file free, as a host whose lock file went
        // away holds its areas: a host is refused before it writes anything.
        Path area = data.resolve("storage").resolve("area-1.bin");
        try (FileChannel held = FileChannel.open(area, StandardOpenOption.READ, StandardOpenOption.WRITE)) {
            FileLock lock = held.lock();
            Check.that(lock.isValid(), "the test holds storage area 1");
            Run refused = REFUSALS.run(data, "--set", "Language=Deutsch");
            Check.that(refused.status == 1 && refused.output.contains("Error: another host uses the data directory " + data
                    + " (it holds " + area + ")") && !refused.output.contains("saved"),
                    "a host refuses to start on areas another process holds");
        }
        // The next start is the immutable statistics file's, which first reads what the first host kept.
        readOnlyStatistics(root, data, after -> Check.that(after.output.contains("Language = English")
                && number(after.output, SETTING) == 160,
                "the first host's setting is kept, and the refused one was never said to be saved"));
    }

    /**
     * An immutable area file: read-only for the run; the good copies stay. The directory is the one
     * of {@link #blockTwo}, whose last stop's seconds its first start reads ({@code blockTwoKept}
     * checks them).
     */
    static void immutableArea(Path root, Path data, Kept blockTwoKept) throws IOException, InterruptedException {
        Path area1 = data.resolve("storage").resolve("area-1.bin");
        Run run;
        boolean immutable = false;
        try {
            chattr("+i", area1);
            immutable = true;
        } catch (IOException e) {
            System.out.println("chattr is not available here; the immutable file is not tried: " + e.getMessage());
        }
        if (immutable) {
            try {
                run = host(data, "--get", "Betriebssekunden", "--get", "Bedienercode");
                blockTwoKept.check(run);
                Check.that(run.status == 0 && run.output.contains("Bedienercode = 9843"),
                        "an immutable area's settings are read");
                Check.that(run.output.contains("Storage area 1 (") && run.output.contains("read-only for this run"),
                        "the read-only area is told");
                noStackTrace(run, "--get on an immutable area");
                run = host(data, "--set", "Bedienercode=9736");
                Check.that(run.status != 0, "a set on an immutable area fails");
                Check.that(run.output.contains("Error: --set Bedienercode=9736: nothing can be kept in this run: "
                        + "storage area 1, which keeps the settings, is read-only"), "the refusal is told");
                Check.that(!run.output.contains("The settings are saved."), "no false success");
                Check.that(run.millis < 120_000, "the set failed within seconds (" + run.millis + " ms)");
                noStackTrace(run, "--set on an immutable area");
            } finally {
                chattr("-i", area1);
            }
        } else {
            blockTwoKept.check(host(data, "--get", "Betriebssekunden"));
        }
        // The next start is the first host of the two on one directory.
        twoHosts(root, data, immutable);
    }

    /**
     * An area that is a folder, or a pipe (which would hold the host up for good), cannot be used:
     * a set or a get is refused before anything runs or is printed, in one line, status 4. (The first
     * case also runs in a host of its own: the refusals' JVM gives what a host gives.)
     */
    static void areaDirectory(Path root) throws IOException, InterruptedException {
        Path folder = root.resolve("directory");
        Files.createDirectories(folder.resolve("storage").resolve("area-1.bin"));
        Path piped = root.resolve("pipe");
        Files.createDirectories(piped.resolve("storage"));
        Check.equal(0, new ProcessBuilder("mkfifo", piped.resolve("storage").resolve("area-1.bin").toString()).start()
                .waitFor(), "a pipe made where storage area 1 belongs");
        for (Path broken : List.of(folder, piped)) {
            String refusal = "Error: --data " + broken + ": " + broken.resolve("storage").resolve("area-1.bin")
                    + ", a storage area's file, is " + (broken == folder ? "a folder" : "a pipe, not a file")
                    + "; move it away";
            for (String[] options : List.of(new String[] {"--set", "Bedienercode=8194"}, new String[] {"--get",
                    "Bedienercode"})) {
                // The line that would have changed a setting says that none was.
                String says = refusal + (options[0].equals("--set") ? ". Nothing was changed.\n" : "\n");
                Run run = REFUSALS.run(broken, options);
                Check.that(run.status == 4 && run.output.equals(says), String.join(" ", options) + " on " + broken
                        + ": refused in one line before anything runs");
                if (broken == folder && options[0].equals("--set")) {
                    Run own = host(broken, options);
                    Check.that(own.status == run.status && own.output.equals(run.output),
                            "a host of its own refuses it alike (status " + own.status + ")");
                }
            }
        }
    }

    /** The controller's date on a first start: the PC's local date. */
    static String controllerDate() {
        return java.time.ZonedDateTime.now().format(java.time.format.DateTimeFormatter.ofPattern("dd.MM.yyyy"));
    }

    /** A run with only --get ends once its own saves are done: the next start finds them. */
    static void firstStart(Path root) throws IOException, InterruptedException {
        Path fresh = root.resolve("fresh");
        // The first start's date is the PC's, not the defaults' (read at either end of the run:
        // midnight may fall in between).
        String before = controllerDate();
        // A setting saved as it is: a line that only reads would keep nothing of the directory.
        Run run = host(fresh, "--get", "Systemdatum", "--get", "Bedienercode", "--set", "Language=Deutsch");
        String after = controllerDate();
        Check.that(run.output.contains("Systemdatum = " + before) || run.output.contains("Systemdatum = " + after),
                "a new data directory's first date is today's");
        Check.that(run.status == 0 && run.output.contains("Storage: a new data directory")
                && !run.output.contains("not found whole"), "a first start is told as a new data directory");
        // The next start is block 2's first.
        blockTwo(root, fresh);
    }

    public static void main(String[] args) throws Exception {
        Path root = TestFiles.freshDataDirectory();
        // Each section (a case, or cases that follow each other on one data directory) has a data
        // directory of its own: they run beside each other, as most of their time is the start and
        // stop of host JVMs.
        List<Section> sections = List.of(StorageFaultTest::areaDirectory,
                StorageFaultTest::earlyStops,
                StorageFaultTest::fullDisk, StorageFaultTest::firstStart, StorageFaultTest::fullWhileRunning);
        ExecutorService pool = Executors.newFixedThreadPool(sections.size());
        List<Future<Void>> results = new ArrayList<>();
        for (Section section : sections) {
            results.add(pool.submit(() -> {
                section.run(root);
                return null;
            }));
        }
        pool.shutdown();
        for (Future<Void> result : results) {
            result.get();
        }
        REFUSALS.close();
        Check.finish();
    }

    /** One case of this test. */
    interface Section {
        void run(Path root) throws IOException, InterruptedException;
    }
}
