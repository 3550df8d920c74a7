package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.Main;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.StorageAccess;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * What the host's storage puts on the disk, seen through a channel between it and its files.
 *
 * <p>"flush" (the default): the remote storage write's flush of the settings' area fails between
 * the writes of a settings save and the save's own sync. The system tells a lost write-back to
 * one sync and forgets it: the save's sync succeeds. The host counts the failed sync, and the
 * save takes its copy as not written: it leaves the other copy alone, and the next save writes
 * that copy again first, whole.
 *
 * <p>"get": a {@code --get} on a data directory that holds its settings, then the stop's save of
 * what changed. Every copy it writes holds something the disk did not (the start counter of the
 * storage statistics, the operating seconds of settings block 2); nothing of block 1 is written.
 */
public final class StorageSyncTest {
    private static final int TRAILER = 16;
    private static final int OLD = 1;
    private static final int NEW = 2;
    private static final int STORAGE_ERROR_TOLD = -1019;

    private StorageSyncTest() {}

    static native int nativeWriteUntil(int seed, int step);

    static native int nativeFinish();

    static native int nativeSync(int area);

    static native int nativeSyncFailures(int area);

    static native int nativeSaveChanged();

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        StorageAccess.wrapAreaChannels((file, channel) ->
                new RecordingChannel(Integer.parseInt(file.getFileName().toString().replaceAll("\\D", "")), channel));
        Path data = TestFiles.freshDataDirectory();
        if (args.length > 0 && args[0].equals("get")) {
            get(data);
        } else {
            flush(data);
        }
        Check.finish();
    }

    static void flush(Path data) {
        ComponentsController controller = new ComponentsController(HostSettings.defaults().withDataDirectory(data));
        Check.equal(0, controller.nativeStartPlatform(), "the platform starts");
        StorageChild.nativeBoot();
        Check.equal(0, CrashStateTest.nativeFillAndSave(OLD), "the old settings are saved");
        int[] geometry = new int[3];
        Check.equal(0, ComponentsController.nativeStorageGeometry(1, geometry), "area 1 has a geometry");
        int mirror = geometry[1] / 4;

        RecordingChannel.record(true);
        Check.equal(0, nativeWriteUntil(NEW, 14), "a save of block 1 has written its first copy, not yet synced");
        byte[] other = new byte[geometry[0]];
        Arrays.fill(other, (byte) 0x5A);
        Check.equal(0, ComponentsController.nativeStorageWrite(1, geometry[1] - other.length, other),
                "another writer writes a block of area 1");
        RecordingChannel.failNextForce();
        Check.equal(STORAGE_ERROR_TOLD, nativeSync(1), "its flush fails, told by the host");
        Check.equal(1, nativeSyncFailures(1), "the host counts the failed flush of area 1");
        Check.that(nativeFinish() < 0, "the save's own sync succeeds, and the save fails all the same");
        List<RecordingChannel.Event> events = RecordingChannel.takeEvents();
        boolean firstMirror = events.get(0).position() >= mirror;
        long intoOther = events.stream().filter(e -> !e.isSync() && e.area() == 1 && e.position() < geometry[1] / 2
                && (e.position() >= mirror) != firstMirror).count();
        Check.equal(0, intoOther, "the save's other copy is left alone");

        Check.equal(0, nativeSaveChanged(), "the next save of what changed takes block 1 and ends done");
        events = RecordingChannel.takeEvents();
        RecordingChannel.record(false);
        RecordingChannel.Event first = events.stream().filter(e -> !e.isSync() && e.area() == 1).findFirst().get();
        Check.that((first.position() >= mirror) == firstMirror, "it writes the copy left unknown first");
        Check.equal(0, StorageChild.nativeBoot(), "a restart loads both blocks");
        int[] filled = new int[2];
        CrashStateTest.nativeCountFilled(1, NEW, filled);
        Check.equal(filled[1], filled[0], "block 1 holds the new settings");
    }

    static void get(Path data) throws Exception {
        // A first save makes the areas (a read keeps nothing of a directory without settings).
        List<String> command = Check.hostCommand("--data", data.toString(), "--set", "Language=Deutsch");
        Process first = new ProcessBuilder(command).redirectErrorStream(true).start();
        System.out.print(new String(first.getInputStream().readAllBytes(), StandardCharsets.UTF_8));
        Check.that(first.waitFor(120, TimeUnit.SECONDS) && first.exitValue() == 0, "a first save makes the areas");
        byte[][] disk = {Files.readAllBytes(data.resolve("storage/area-0.bin")),
                Files.readAllBytes(data.resolve("storage/area-1.bin"))};

        RecordingChannel.record(true);
        Controller controller = new Controller(HostSettings.defaults().withDataDirectory(data));
        Check.equal(0, controller.nativeRun(), "the controller starts again");
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        int status = Main.runCommands(controller, new PrintStream(out, true, StandardCharsets.UTF_8),
                new PrintStream(new ByteArrayOutputStream(), true, StandardCharsets.UTF_8), "--get", "Language");
        Check.that(status == 0 && out.toString(StandardCharsets.UTF_8).startsWith("Language = "), "--get Language");
        int save = controller.nativeRequestSave(false);
        int[] saveStatus = new int[8];
        Check.that(Check.eventually(60_000, () -> {
            controller.nativeGetSaveStatus(saveStatus);
            return saveStatus[1] == save || saveStatus[2] == save;
        }) && saveStatus[1] == save, "the stop's save of what changed is done");
        RecordingChannel.record(false);

        // Each stretch of writes of an area up to its sync: a copy, or the part of one. Its blocks'
        // data (not their trailers, whose image tag is new at every write) against what the area
        // held before.
        int writes = 0;
        int syncs = 0;
        int[] stretch = {0, 0};
        boolean[] news = {false, false};
        int sameCopies = 0;
        int intoBlock1 = 0;
        for (RecordingChannel.Event event : RecordingChannel.takeEvents()) {
            int area = event.area();
            if (event.isSync()) {
                syncs++;
                sameCopies += stretch[area] > 0 && !news[area] ? 1 : 0;
                stretch[area] = 0;
                news[area] = false;
                continue;
            }
            writes++;
            stretch[area]++;
            int at = (int) event.position();
            byte[] bytes = event.bytes();
            int covered = Math.max(0, bytes.length - TRAILER);
            news[area] |= !Arrays.equals(bytes, 0, covered, disk[area], at, at + covered);
            System.arraycopy(bytes, 0, disk[area], at, bytes.length);
            intoBlock1 += area == 1 && at < disk[1].length / 2 ? 1 : 0;
        }
        System.out.println("the --get and its stop: " + writes + " writes, " + syncs + " syncs");
        Check.equal(0, sameCopies, "copies written with only what the disk held");
        Check.equal(0, intoBlock1, "writes of settings block 1, which the --get left as it was");
        Check.that(syncs <= 4, "at most the statistics and block 2 synced, twice each (" + syncs + ")");
    }
}
