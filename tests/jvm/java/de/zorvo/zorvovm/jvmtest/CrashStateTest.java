package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.StorageAccess;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.zip.CRC32;

/**
 * The states a power cut during a save may leave on the disk, loaded by the controller's start-up
 * read over the host's real storage. The writes and syncs of one save (every value of both
 * settings blocks changed, all targets saved) go through the host's {@code Storage} to its files
 * and are recorded on their way (a channel between the storage and its files). A power cut after
 * any of them leaves every write that a sync of its file covered on the disk, and of each later
 * one each aligned sector ({@link #SECTOR} bytes) there or not, in any combination: the page cache
 * may have written any of them, and the storage joins adjacent blocks into one write, which a
 * disk puts down a sector at a time. Each such state
 * must load each settings block with all its old or all its new values (never a mix, never the
 * defaults) and hold one whole copy of each storage target. The save syncs a handful of times,
 * whatever it writes, and all of it before it is reported done.
 *
 * <p>Arguments: the number of states (300) and the seed of their choice (a fixed one).
 */
public final class CrashStateTest {
    private static final int OLD = 1;
    private static final int NEW = 2;
    private static final int TRAILER = 16;
    private static final int TRAILER_MAGIC = 0x47110815;
    /** A save of three targets syncs twice each. */
    private static final int MAX_SYNCS = 8;
    private static final int FAILURES_SHOWN = 5;
    /** The disk's unit of a write that lands whole or not at all. */
    private static final int SECTOR = 512;

    private CrashStateTest() {}

    static native int nativeFillAndSave(int seed);

    static native void nativeCountFilled(int block, int seed, int[] out);

    static native int nativeTargetLength(int block);

    /** A storage target's two raw copies: at {@code base} and {@code mirror} bytes further. */
    record Target(String name, int area, int base, int mirror, int length) {}

    /** A write of the record: its area, position and bytes. */
    record Range(int area, int position, int length) {}

    /** The part of a write within one sector: on the disk or not, whole. */
    record Piece(int event, int area, int position, byte[] bytes) {}

    public static void main(String[] args) throws IOException {
        int states = args.length > 0 ? Integer.parseInt(args[0]) : 300;
        long seed = args.length > 1 ? Long.parseLong(args[1]) : 20261215L;
        System.load(Check.library());
        Map<Integer, RecordingChannel> channels = new ConcurrentHashMap<>();
        StorageAccess.wrapAreaChannels((file, channel) -> {
            int area = Integer.parseInt(file.getFileName().toString().replaceAll("\\D", ""));
            RecordingChannel recording = new RecordingChannel(area, channel);
            channels.put(area, recording);
            return recording;
        });
        Path data = TestFiles.freshDataDirectory();
        ComponentsController controller = new ComponentsController(HostSettings.defaults().withDataDirectory(data));
        Check.equal(0, controller.nativeStartPlatform(), "the platform starts");
        StorageChild.nativeBoot();
        Check.equal(0, nativeFillAndSave(OLD), "the old settings are saved");
        Check.that(channels.containsKey(0) && channels.containsKey(1), "both areas were opened for writing");

        int[] sizes = new int[2];
        int blockSize = 0;
        for (int area = 0; area < 2; area++) {
            int[] geometry = new int[3];
            Check.equal(0, ComponentsController.nativeStorageGeometry(area, geometry),
                    "area " + area + " has a geometry");
            blockSize = geometry[0];
            sizes[area] = geometry[1];
        }
        int transfer = Math.min(blockSize, 512);
        List<Target> targets = List.of(
                new Target("settings block 1", 1, 0, sizes[1] / 4, nativeTargetLength(1)),
                new Target("settings block 2", 1, sizes[1] / 2, sizes[1] / 4, nativeTargetLength(2)),
                new Target("the statistics", 0, 0, sizes[0] / 2, nativeTargetLength(0)));

        byte[][] before = {read(channels.get(0), sizes[0]), read(channels.get(1), sizes[1])};
        RecordingChannel.record(true);
        Check.equal(0, nativeFillAndSave(NEW), "the new settings are saved");
        RecordingChannel.record(false);
        List<RecordingChannel.Event> events = RecordingChannel.takeEvents();

        // Per write: the index of the first sync of its area after it (events.size() when none).
        int count = events.size();
        int[] syncedAt = new int[count];
        int[] nextSync = {count, count};
        int writes = 0;
        int syncs = 0;
        Set<Range> ranges = new LinkedHashSet<>();
        boolean[][] written = {new boolean[sizes[0]], new boolean[sizes[1]]};
        for (int i = count - 1; i >= 0; i--) {
            RecordingChannel.Event event = events.get(i);
            if (event.isSync()) {
                nextSync[event.area()] = i;
                syncs++;
            } else {
                syncedAt[i] = nextSync[event.area()];
                writes++;
                ranges.add(new Range(event.area(), (int) event.position(), event.bytes().length));
                Arrays.fill(written[event.area()], (int) event.position(),
                        (int) event.position() + event.bytes().length, true);
            }
        }
        List<Piece> pieces = pieces(events);
        System.out.println("the save: " + writes + " writes (" + pieces.size() + " sectors), " + syncs + " syncs; "
                + states + " power-cut states, seed " + seed);
        for (Target target : targets) {
            int blocks = (target.length() + transfer - TRAILER - 1) / (transfer - TRAILER);
            for (int copy : new int[] {0, target.mirror()}) {
                int from = target.base() + copy;
                boolean whole = true;
                for (int at = from; at < from + blocks * transfer; at++) {
                    whole &= written[target.area()][at];
                }
                Check.that(whole, "the save wrote the copy at " + from + " of " + target.name()
                        + " through the recorded channel");
            }
        }
        Check.that(syncs <= MAX_SYNCS, "the save syncs at most " + MAX_SYNCS + " times (" + syncs + ")");
        int unsynced = 0;
        for (int i = 0; i < count; i++) {
            unsynced += !events.get(i).isSync() && syncedAt[i] == count ? 1 : 0;
        }
        Check.equal(0, unsynced, "every write of the save is synced before the save is reported done");

        // What the files hold now: all of the save.
        byte[][] disk = {before[0].clone(), before[1].clone()};
        for (RecordingChannel.Event event : events) {
            if (!event.isSync()) {
                System.arraycopy(event.bytes(), 0, disk[event.area()], (int) event.position(), event.bytes().length);
            }
        }
        Random random = new Random(seed);
        int failures = 0;
        for (int state = 0; state < states; state++) {
            // The first two: before the save and after it.
            int cut = state == 0 ? 0 : state == 1 ? count : random.nextInt(count + 1);
            double kept = state == 1 ? 1 : random.nextDouble();
            byte[][] image = {before[0].clone(), before[1].clone()};
            int landed = 0;
            for (Piece piece : pieces) {
                if (piece.event() < cut && (syncedAt[piece.event()] < cut || random.nextDouble() < kept)) {
                    System.arraycopy(piece.bytes(), 0, image[piece.area()], piece.position(), piece.bytes().length);
                    landed++;
                }
            }
            put(channels, ranges, image, disk);
            long writesBefore = RecordingChannel.writesNotRecorded();
            int mask = StorageChild.nativeBoot();
            List<String> wrong = new ArrayList<>();
            if (RecordingChannel.writesNotRecorded() != writesBefore) {
                wrong.add("the start-up read wrote to the storage");
            }
            if (mask != 0) {
                wrong.add("the load fell back (mask " + mask + ")");
            }
            for (int block = 1; block <= 2; block++) {
                int[] old = new int[2];
                int[] now = new int[2];
                nativeCountFilled(block, OLD, old);
                nativeCountFilled(block, NEW, now);
                boolean whole = old[0] == old[1] || now[0] == now[1];
                if (!whole || (state == 0 && old[0] != old[1]) || (state == 1 && now[0] != now[1])) {
                    wrong.add("settings block " + block + " holds " + old[0] + " old and " + now[0] + " new of its "
                            + old[1] + " values");
                }
            }
            for (Target target : targets) {
                if (!wholeCopy(image[target.area()], target, transfer, 0)
                        && !wholeCopy(image[target.area()], target, transfer, target.mirror())) {
                    wrong.add("no whole copy of " + target.name());
                }
            }
            if (!wrong.isEmpty()) {
                failures++;
                if (failures <= FAILURES_SHOWN) {
                    System.out.println("state " + state + ": cut after " + cut + " of " + count + " events, " + landed
                            + " sectors landed: " + String.join("; ", wrong));
                }
            }
        }
        Check.equal(0, failures, "power-cut states that load a mix, defaults or no whole copy (of " + states + ")");
        Check.finish();
    }

    /** The writes of the events cut at the sectors' bounds, in their order. */
    static List<Piece> pieces(List<RecordingChannel.Event> events) {
        List<Piece> pieces = new ArrayList<>();
        for (int i = 0; i < events.size(); i++) {
            RecordingChannel.Event event = events.get(i);
            if (event.isSync()) {
                continue;
            }
            int start = (int) event.position();
            int end = start + event.bytes().length;
            for (int from = start; from < end; ) {
                int to = Math.min(end, (from / SECTOR + 1) * SECTOR);
                pieces.add(new Piece(i, event.area(), from, Arrays.copyOfRange(event.bytes(), from - start, to - start)));
                from = to;
            }
        }
        return pieces;
    }

    static byte[] read(RecordingChannel channel, int size) throws IOException {
        ByteBuffer bytes = ByteBuffer.allocate(size);
        while (bytes.hasRemaining() && channel.file.read(bytes, bytes.position()) >= 0) {
            // Read on to the end.
        }
        return bytes.array();
    }

    /** Puts the state's bytes into the area files where they differ from what the files hold. */
    static void put(Map<Integer, RecordingChannel> channels, Set<Range> ranges, byte[][] image, byte[][] disk)
            throws IOException {
        for (Range range : ranges) {
            byte[] want = image[range.area()];
            byte[] have = disk[range.area()];
            int from = range.position();
            int to = from + range.length();
            if (Arrays.equals(want, from, to, have, from, to)) {
                continue;
            }
            ByteBuffer bytes = ByteBuffer.wrap(want, from, range.length());
            for (long at = from; bytes.hasRemaining(); ) {
                at += channels.get(range.area()).file.write(bytes, at);
            }
            System.arraycopy(want, from, have, from, range.length());
        }
    }

    /** Every block of the copy good (trailer, CRC-32) and of one image tag, read from the bytes. */
    static boolean wholeCopy(byte[] area, Target target, int transfer, int offset) {
        int data = transfer - TRAILER;
        int blocks = (target.length() + data - 1) / data;
        ByteBuffer bytes = ByteBuffer.wrap(area).order(ByteOrder.LITTLE_ENDIAN);
        Integer tag = null;
        for (int block = 0; block < blocks; block++) {
            int start = target.base() + offset + block * transfer;
            int trailer = start + data;
            if (bytes.getInt(trailer) != TRAILER_MAGIC || bytes.getInt(trailer + 4) != crc(area, start, data)
                    || bytes.getInt(trailer + 12) != crc(area, trailer, 12)) {
                return false;
            }
            if (tag != null && tag != bytes.getInt(trailer + 8)) {
                return false;
            }
            tag = bytes.getInt(trailer + 8);
        }
        return true;
    }

    static int crc(byte[] bytes, int from, int length) {
        CRC32 crc = new CRC32();
        crc.update(bytes, from, length);
        return (int) crc.getValue();
    }
}
