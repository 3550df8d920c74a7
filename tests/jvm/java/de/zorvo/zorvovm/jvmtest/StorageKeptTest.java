package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Storage;
import de.zorvo.zorvovm.platform.StorageAccess;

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
 */
public final class StorageKeptTest {
    private static final int STORAGE_ERROR_TOLD = -1019;
    private static final int AREA = 1;
    private static final int BLOCK = 256;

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
        RecordingChannel.record(false);
        Check.finish();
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
        return !event.isSync() && event.area() == AREA && event.position() == position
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
