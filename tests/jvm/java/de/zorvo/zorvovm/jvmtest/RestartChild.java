package de.zorvo.zorvovm.jvmtest;

import static de.zorvo.zorvovm.jvmtest.ComponentsController.*;

import de.zorvo.zorvovm.platform.File;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Rtc;

import java.nio.charset.StandardCharsets;
import java.nio.file.Paths;
import java.util.Arrays;

/**
 * Runs in a child JVM of {@link RestartTest} on the data directory it is given. "write" stores
 * bytes in both storage areas and syncs them, sets the clock and writes a card file, then ends the
 * process at once (no shutdown hooks, as a killed process would). "read" checks all of it.
 */
public final class RestartChild {
    static final int CLOCK = 200_000_000;

    private RestartChild() {}

    static byte[] pattern(int length, int seed) {
        byte[] bytes = new byte[length];
        for (int i = 0; i < length; i++) {
            bytes[i] = (byte) (i * 31 + seed);
        }
        return bytes;
    }

    public static void main(String[] args) {
        System.load(Check.library());
        ComponentsController controller =
                new ComponentsController(HostSettings.defaults().withDataDirectory(Paths.get(args[1])));
        Check.equal(0, controller.nativeStartPlatform(), "the platform starts");
        byte[] first = pattern(256, 1);
        byte[] second = pattern(512, 2);
        byte[] line = "kept\r\n".getBytes(StandardCharsets.US_ASCII);
        int[] out = new int[2];
        if (args[0].equals("write")) {
            Check.equal(0, nativeStorageWrite(0, 0x1000, first), "a block written to area 0");
            Check.equal(0, nativeStorageWrite(1, 0x100000 - 512, second), "two blocks written to area 1");
            // On the disk once synced: a write kept for its area's sync is lost with the process.
            Check.equal(0, nativeStorageSync(0), "area 0 synced");
            Check.equal(0, nativeStorageSync(1), "area 1 synced");
            Rtc rtc = controller.getComponent(Rtc.class);
            long sets = rtc.getSetCount();
            Check.equal(0, nativeRtcSet(CLOCK), "the clock set");
            // Written on a thread of its own; the set counts once it is.
            Check.that(Check.eventually(1000, () -> rtc.getSetCount() != sets), "the clock's offset written");
            Check.equal(0, nativeFileMount(), "the card mounted");
            Check.equal(0, nativeFileOpen("0:/KEPT.TXT", File.MODE_WRITE | File.MODE_CREATE_NEW, out), "a card file");
            int file = out[0];
            Check.equal(0, nativeFileWrite(file, line, out), "written");
            Check.equal(0, nativeFileClose(file), "closed");
            System.out.println("written");
            System.out.flush();
            Runtime.getRuntime().halt(0);
        }
        byte[] back = new byte[256];
        Check.equal(0, nativeStorageRead(0, 0x1000, back), "area 0 read after the restart");
        Check.that(Arrays.equals(first, back), "area 0 holds the bytes written");
        back = new byte[512];
        Check.equal(0, nativeStorageRead(1, 0x100000 - 512, back), "area 1 read after the restart");
        Check.that(Arrays.equals(second, back), "area 1 holds the bytes written");
        Check.equal(0, nativeRtcGet(out), "the clock read after the restart");
        Check.that(out[0] >= CLOCK && out[0] < CLOCK + 60, "the clock goes on from the time set: " + out[0]);
        Check.equal(0, nativeFileMount(), "the card mounted again");
        Check.equal(0, nativeFileOpen("0:/kept.txt", File.MODE_READ | File.MODE_OPEN_EXISTING, out), "the file is there");
        byte[] into = new byte[17];
        int file = out[0];
        Check.equal(0, nativeFileRead(file, 16, into, out), "and read");
        Check.that(out[0] == line.length && Arrays.equals(line, Arrays.copyOf(into, line.length)), "with its line");
        Check.finish();
    }
}
