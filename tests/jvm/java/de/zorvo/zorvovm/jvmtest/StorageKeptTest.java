package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Storage;
import de.zorvo.zorvovm.platform.StorageAccess;
import de.zorvo.zorvovm.platform.StorageFault;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;

/**
 * What the host's storage keeps in memory until its area's sync, seen through a channel between it
 * and its files: a block written is read back before anything reaches the file; the sync writes
 * the blocks kept, adjacent ones as one write, and flushes; a new area's filling counts as
 * progress call by call; a write the system fails there fails
 * the sync, counted once and told once, and the area reads what its file holds; the close writes
 * and flushes what no sync followed.
 *
 * <p>Then, on storages of their own: a write across a page, one into an area's short last page,
 * and a write that fails after the sync's earlier run landed (a table); and a command line's held
 * writes, part of them written into the new areas before the line went through, the rest with the
 * writes held after that once it did.
 */
public final class StorageKeptTest {
    private static final int STORAGE_ERROR_TOLD = -1019;
    private static final int AREA = 1;
    private static final int BLOCK = 256;
    /** The size of a page of the writes the storage keeps in memory. */
    private static final int PAGE = 4096;

    private StorageKeptTest() {}

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        StorageAccess.wrapAreaChannels((file, channel) ->
                new RecordingChannel(Integer.parseInt(file.getFileName().toString().replaceAll("\\D", "")), channel));
        Path data = TestFiles.freshDataDirectory();
        ComponentsController controller = new ComponentsController(HostSettings.defaults().withDataDirectory(data));
        Check.equal(0, controller.nativeStartPlatform(), "the platform starts");
        Storage storage = controller.getComponent(Storage.class);
        // The area made before anything is recorded: its filling is no write of the cases. Each of
        // its calls is progress, which a save that waits for the new area waits on.
        long progress = storage.getProgress();
        Check.equal(0, ComponentsController.nativeStorageRead(AREA, 0, new byte[BLOCK]), "area 1 is read");
        Check.that(storage.getProgress() - progress >= storage.getAreaSize(AREA) / (64 * 1024),
                "each call of the area's filling counts as progress (" + (storage.getProgress() - progress) + ")");
        RecordingChannel.record(true);

        // Read back before the sync; adjacent blocks, one of them written twice, joined.
        byte[] first = block(1);
        byte[] second = block(2);
        byte[] apart = block(3);
        Check.equal(0, ComponentsController.nativeStorageWrite(AREA, 0, block(9)), "a block written");
        Check.equal(0, ComponentsController.nativeStorageWrite(AREA, BLOCK, second), "the block after it written");
        Check.equal(0, ComponentsController.nativeStorageWrite(AREA, 0, first), "the first block written again");
        Check.equal(0, ComponentsController.nativeStorageWrite(AREA, 16 * BLOCK, apart), "a block apart written");
        Check.equal(0, RecordingChannel.takeEvents().size(), "nothing reached the file before the sync");
        byte[] back = new byte[2 * BLOCK];
        Check.equal(0, ComponentsController.nativeStorageRead(AREA, 0, back), "the two blocks read");
        Check.that(Arrays.equals(joined(first, second), back), "they read back as last written");
        Check.equal(0, ComponentsController.nativeStorageSync(AREA), "the sync");
        List<RecordingChannel.Event> events = RecordingChannel.takeEvents();
        Check.equal(3, events.size(), "the sync: two writes and a flush (" + events + ")");
        Check.that(events.size() == 3 && written(events.get(0), 0, joined(first, second))
                && written(events.get(1), 16 * BLOCK, apart) && events.get(2).isSync(),
                "the adjacent blocks as one write, the one apart, then the flush");
        Check.equal(0, ComponentsController.nativeStorageSync(AREA), "a sync with nothing written since");
        Check.equal(0, RecordingChannel.takeEvents().size(), "makes no call");

        // A write the system fails at the sync.
        int failures = storage.getSyncFailures(AREA);
        Check.equal(0, ComponentsController.nativeStorageWrite(AREA, 0, block(4)), "a block written over the first");
        RecordingChannel.failNextWrite();
        int[] result = new int[1];
        String told = said(() -> result[0] = ComponentsController.nativeStorageSync(AREA));
        Check.equal(STORAGE_ERROR_TOLD, result[0], "the sync whose write fails fails, told by the host");
        Check.equal(failures + 1, storage.getSyncFailures(AREA), "counted as one failed sync of the area");
        Check.equal(1, told.lines().filter(line -> line.startsWith("Storage area 1 (")
                && line.contains("cannot be written")).count(), "told in one line");
        Check.equal(0, RecordingChannel.takeEvents().size(), "no flush follows the failed write");
        Check.equal(0, ComponentsController.nativeStorageRead(AREA, 0, back), "the blocks read again");
        Check.that(Arrays.equals(joined(first, second), back), "they read what the file holds");

        // The close writes and flushes what no sync followed.
        byte[] last = block(5);
        Check.equal(0, ComponentsController.nativeStorageWrite(AREA, 0, last), "a block written, no sync");
        storage.close();
        events = RecordingChannel.takeEvents();
        Check.that(events.size() == 2 && written(events.get(0), 0, last) && events.get(1).isSync(),
                "the close writes the block, then flushes (" + events + ")");
        byte[] file = Files.readAllBytes(data.resolve("storage/area-1.bin"));
        Check.that(Arrays.equals(joined(last, second), Arrays.copyOf(file, 2 * BLOCK)), "the file holds it");

        syncRows(data);
        heldRelease(data.resolve("held"));
        RecordingChannel.record(false);
        Check.finish();
    }

    /**
     * A row of writes and their sync on an area of its own: the area's size, the writes (a block
     * each, apart, by their offsets), and how many of the sync's runs land before a write fails
     * (-1: none fails).
     */
    record Row(String name, int size, int[] offsets, int landing) {}

    static void syncRows(Path data) throws Exception {
        Row[] rows = {
            new Row("a write across a page", 4 * PAGE, new int[] {PAGE - BLOCK / 2}, -1),
            new Row("a write to the end of a short last page", 2 * PAGE + 1000,
                    new int[] {2 * PAGE + 1000 - BLOCK}, -1),
            new Row("a write that fails after the sync's earlier run landed", 4 * PAGE, new int[] {0, 2 * PAGE}, 1),
        };
        for (int number = 0; number < rows.length; number++) {
            Row row = rows[number];
            Storage storage = storage(data.resolve("row" + number), row.size, false);
            // The area made before anything is recorded.
            storage.readStorage(0, 0, new byte[1], 0, 1);
            RecordingChannel.takeEvents();
            byte[][] blocks = new byte[row.offsets.length][];
            for (int i = 0; i < blocks.length; i++) {
                blocks[i] = block(20 + i);
                storage.writeStorage(0, row.offsets[i], blocks[i], 0, BLOCK);
            }
            Check.equal(0, RecordingChannel.takeEvents().size(),
                    row.name + ": nothing reached the file before the sync");
            for (int i = 0; i < blocks.length; i++) {
                Check.that(Arrays.equals(blocks[i], read(storage, row.offsets[i])), row.name + ": read back " + i);
            }
            if (row.landing >= 0) {
                RecordingChannel.failWriteAfter(row.landing);
            }
            boolean[] synced = new boolean[1];
            String told = said(() -> {
                try {
                    storage.syncStorage(0);
                    synced[0] = true;
                } catch (StorageFault e) {
                    synced[0] = false;
                }
            });
            int landed = row.landing < 0 ? blocks.length : row.landing;
            List<RecordingChannel.Event> events = RecordingChannel.takeEvents();
            boolean asExpected = events.size() == landed + (synced[0] ? 1 : 0);
            for (int i = 0; asExpected && i < landed; i++) {
                asExpected = written(events.get(i), 0, row.offsets[i], blocks[i]);
            }
            Check.that(asExpected && (!synced[0] || events.get(landed).isSync()),
                    row.name + ": a write a run, then the flush where none failed (" + events + ")");
            Check.that(synced[0] == row.landing < 0, row.name + ": the sync succeeds where no write fails");
            Check.equal(row.landing < 0 ? 0 : 1, storage.getSyncFailures(0), row.name + ": failed syncs counted");
            long lines = told.lines().filter(line -> line.contains("cannot be written")).count();
            Check.equal(row.landing < 0 ? 0 : 1, lines, row.name + ": a failure told in one line");
            byte[] file = Files.readAllBytes(storage.getAreaFile(0));
            Check.equal(row.size, file.length, row.name + ": the file keeps the area's size");
            for (int i = 0; i < blocks.length; i++) {
                byte[] expected = i < landed ? blocks[i] : erased();
                Check.that(Arrays.equals(expected, read(storage, row.offsets[i])),
                        row.name + ": " + i + " reads " + (i < landed ? "as written" : "what the file holds"));
                Check.that(Arrays.equals(expected, Arrays.copyOfRange(file, row.offsets[i], row.offsets[i] + BLOCK)),
                        row.name + ": " + i + " in the file " + (i < landed ? "as written" : "as it was"));
            }
            storage.close();
        }
    }

    /**
     * A command line's writes held on a new data directory: those before the areas are made go to
     * them (the one a held sync followed synced, the other kept for the next sync), the later ones
     * are held until the line goes through, and then the kept write and the later one adjacent to
     * it go out as one run at that sync.
     */
    static void heldRelease(Path data) throws Exception {
        Storage storage = storage(data, 4 * PAGE, true);
        byte[] first = block(30);
        byte[] second = block(31);
        byte[] third = block(32);
        storage.writeStorage(0, 0, first, 0, BLOCK);
        storage.syncStorage(0);
        storage.writeStorage(0, BLOCK, second, 0, BLOCK);
        Check.that(!Files.exists(storage.getAreaFile(0)), "held: no area file before the areas are made");
        Check.that(Arrays.equals(joined(first, second), read(storage, 0, 2 * BLOCK)), "held: read back while held");
        String note = storage.writeHeldIntoNewAreas();
        Check.that(note == null, "held: the new areas made, none read-only (" + note + ")");
        List<RecordingChannel.Event> events = RecordingChannel.takeEvents();
        // The area's making first: erased bytes and flushes.
        int made = 0;
        boolean filled = false;
        while (made < events.size() && (events.get(made).isSync()
                || Arrays.equals(erased(events.get(made).bytes().length), events.get(made).bytes()))) {
            filled |= !events.get(made).isSync();
            made++;
        }
        List<RecordingChannel.Event> after = events.subList(made, events.size());
        Check.that(filled && after.size() == 2 && written(after.get(0), 0, 0, first) && after.get(1).isSync(),
                "held: the area made, then the write a sync followed, and its sync; the other kept (" + events + ")");
        storage.writeStorage(0, 2 * BLOCK, third, 0, BLOCK);
        storage.syncStorage(0);
        Check.equal(0, RecordingChannel.takeEvents().size(), "held: the write after the areas were made is held");
        Check.that(Arrays.equals(joined(joined(first, second), third), read(storage, 0, 3 * BLOCK)),
                "held: the three read back, two of them not in the file");
        note = storage.releaseHeldWrites();
        Check.that(note == null, "held: the line went through, no area read-only (" + note + ")");
        events = RecordingChannel.takeEvents();
        Check.that(events.size() == 2 && written(events.get(0), 0, BLOCK, joined(second, third))
                && events.get(1).isSync(),
                "held: the kept write and the one held after it as one run, then the flush (" + events + ")");
        byte[] file = Files.readAllBytes(storage.getAreaFile(0));
        Check.that(Arrays.equals(joined(joined(first, second), third), Arrays.copyOf(file, 3 * BLOCK)),
                "held: the file holds the three");
        storage.close();
    }

    /** A storage of one area of {@code size} on a data directory of its own, outside the library. */
    static Storage storage(Path data, int size, boolean held) {
        Storage storage = new Storage(new int[] {size});
        storage.attach(new SettingsHost(HostSettings.defaults().withDataDirectory(data).withWritesHeld(held)));
        return storage;
    }

    static byte[] read(Storage storage, int offset) {
        return read(storage, offset, BLOCK);
    }

    static byte[] read(Storage storage, int offset, int length) {
        byte[] bytes = new byte[length];
        storage.readStorage(0, offset, bytes, 0, length);
        return bytes;
    }

    static byte[] erased() {
        return erased(BLOCK);
    }

    static byte[] erased(int length) {
        byte[] bytes = new byte[length];
        Arrays.fill(bytes, (byte) 0xFF);
        return bytes;
    }

    static byte[] block(int seed) {
        byte[] bytes = new byte[BLOCK];
        for (int i = 0; i < BLOCK; i++) {
            bytes[i] = (byte) (i * 7 + seed * 13);
        }
        return bytes;
    }

    static byte[] joined(byte[] one, byte[] two) {
        byte[] both = Arrays.copyOf(one, one.length + two.length);
        System.arraycopy(two, 0, both, one.length, two.length);
        return both;
    }

    static boolean written(RecordingChannel.Event event, int position, byte[] bytes) {
        return written(event, AREA, position, bytes);
    }

    static boolean written(RecordingChannel.Event event, int area, int position, byte[] bytes) {
        return !event.isSync() && event.area() == area && event.position() == position
                && Arrays.equals(bytes, event.bytes());
    }

    /** What the host printed while {@code body} ran. */
    static String said(Runnable body) {
        PrintStream out = System.out;
        ByteArrayOutputStream captured = new ByteArrayOutputStream();
        System.setOut(new PrintStream(captured, true, StandardCharsets.UTF_8));
        try {
            body.run();
        } finally {
            System.setOut(out);
        }
        String text = captured.toString(StandardCharsets.UTF_8);
        System.out.print(text);
        return text;
    }
}
