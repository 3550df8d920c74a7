package de.zorvo.zorvovm.jvmtest;

import static de.zorvo.zorvovm.jvmtest.ComponentsController.*;

import de.zorvo.zorvovm.platform.Buttons;
import de.zorvo.zorvovm.platform.Display;
import de.zorvo.zorvovm.platform.File;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Input;
import de.zorvo.zorvovm.platform.Led;
import de.zorvo.zorvovm.platform.Output;
import de.zorvo.zorvovm.platform.PlatformComponent;
import de.zorvo.zorvovm.platform.Rtc;
import de.zorvo.zorvovm.platform.Stage2;
import de.zorvo.zorvovm.platform.Storage;
import de.zorvo.zorvovm.platform.Uart;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** Each host component through the library's wrapper, in the real host classes. */
public final class ComponentsTest {
    private ComponentsTest() {}

    static final int READ = File.MODE_READ | File.MODE_OPEN_EXISTING;
    static final int APPEND = File.MODE_WRITE | File.MODE_OPEN_ALWAYS;
    static final int CREATE_NEW = File.MODE_WRITE | File.MODE_CREATE_NEW;

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        Path data = TestFiles.freshDataDirectory();
        int tcpBase = freePortPair();
        ComponentsController controller =
                new ComponentsController(HostSettings.defaults().withDataDirectory(data).withUartPortBase(tcpBase)
                        .withArticleNumber(10386999));

        beforeTheStart(controller);
        Check.equal(0, controller.nativeStartPlatform(), "the platform starts with its components");
        List<String> names = new ArrayList<>();
        for (PlatformComponent component : controller.getComponents()) {
            names.add(component.getClass().getSimpleName());
        }
        Check.that(names.equals(List.of("Uart", "Led", "Display", "Buttons", "Input", "Output", "Rtc", "Storage",
                "File")), "the components in the order of the start-up: " + names);

        led(controller.getComponent(Led.class));
        buttons(controller.getComponent(Buttons.class));
        display(controller.getComponent(Display.class));
        inputsAndOutputs(controller.getComponent(Input.class), controller.getComponent(Output.class));
        uart(controller.getComponent(Uart.class));
        clock(controller, data);
        storage(controller.getComponent(Storage.class), data);
        card(controller.getComponent(File.class));
        Stage2 stage2 = new Stage2();
        controller.addPlatformComponent(stage2);
        Check.equal(10386999, stage2.Stage2_GetMagicNumber(), "the article number is the host's setting");
        controller.close();
        Check.finish();
    }

    static void beforeTheStart(ComponentsController controller) {
        // No object yet: the wrappers make no call.
        Check.equal(-1023, nativeLed(0, 1), "the LED before its creation");
        Check.equal(-1023, nativeStorageWrite(0, 0, new byte[4]), "the storage before its creation");
        Check.equal(-1023, nativeFileMount(), "the card before its creation");
        Check.equal(-1023, nativeRtcGet(new int[2]), "the clock before its creation");

        controller.nativeSetConfiguration(0x1234, 2, new byte[] {1, 2, 3});
        byte[] into = new byte[4];
        int[] out = new int[1];
        Check.equal(0, nativeConfiguration(0x1234, 2, into, out), "a configuration blob is kept");
        Check.that(out[0] == 3 && Arrays.equals(into, new byte[] {1, 2, 3, 0}), "the blob's bytes, zero-padded");
        controller.nativeSetConfiguration(0x1235, 0, null);
        Check.equal(-1, nativeConfiguration(0x1235, 0, into, out), "a null blob is refused");
    }

    static void led(Led led) {
        int[] changes = new int[1];
        led.addChangeListener(() -> changes[0]++);
        Check.equal(0, nativeLed(0, 0xF000), "LED pattern set");
        Check.equal(0xF000, led.getLedState(0), "the host has the LED pattern");
        Check.equal(0, nativeLed(0, 0xF000), "the same pattern again");
        Check.equal(1, changes[0], "the LED's listeners hear of a new pattern only");
        Check.equal(-1024, nativeLed(3, 1), "a host exception (no LED 3) is a failure");
        Check.equal(0, nativeLed(0, 0x0202), "the next LED call works");
        Check.equal(0x0202, led.getLedState(0), "and reaches the host");
    }

    static void buttons(Buttons buttons) {
        buttons.setPressed(2, true);
        Check.that(Check.eventually(2000, () -> nativeButtonHeld(2) == 1),
                "the 20 ms tick reads a pressed button through the wrapper");
        buttons.setPressed(2, false);
        Check.that(Check.eventually(2000, () -> nativeButtonHeld(2) == 0), "and its release");
    }

    static void display(Display display) {
        Check.equal(1024, nativeFrameBufferSize(), "a frame of 1,024 bytes");
        byte[] frame = new byte[1024];
        frame[0] = 0x01;
        frame[1023] = (byte) 0x80;
        Check.equal(0, nativeDisplay(frame, 0), "frame handed over, backlight off");
        Check.that(Arrays.equals(frame, display.getFrame()), "the host has the frame");
        Check.equal(1, display.getFrameCount(), "one frame");
        Check.equal(0, display.getBacklightDuty(), "backlight off");
        Check.that(display.isPixelSet(frame, 0, 0) && display.isPixelSet(frame, 127, 63)
                && !display.isPixelSet(frame, 0, 1), "bit 0 of the first byte is the top left pixel");
        // A frame like the last one is not handed over again; the next different one is.
        int[] changes = new int[1];
        display.addChangeListener(() -> changes[0]++);
        Check.equal(0, nativeDisplay(frame, 0), "the same frame again");
        Check.that(display.getFrameCount() == 1 && changes[0] == 1,
                "the same frame is not handed over again (only the backlight call reached the host)");
        frame[5] = 0x7F;
        Check.equal(0, nativeDisplay(frame, 0), "another frame");
        Check.that(display.getFrameCount() == 2 && Arrays.equals(frame, display.getFrame()),
                "a changed frame is handed over");
    }

    static void inputsAndOutputs(Input input, Output output) {
        input.setInputValue(3, 0x20, 1_077_900);
        int[] out = new int[1];
        Check.equal(0, nativeInput(3, 0x20, out), "an input read");
        Check.equal(1_077_900, out[0], "the value set in the host");
        Check.equal(-1024, nativeInput(15, 0x20, out), "no channel 15: a failure");
        Check.equal(0, nativeInput(14, 2, out), "the next read works");
        int[] changes = new int[1];
        output.addChangeListener(() -> changes[0]++);
        Check.equal(0, nativeOutput(6, 2, 1), "an output set");
        Check.that(output.getOutputValue(6) == 1 && output.getOutputKind(6) == 2, "the host has the output");
        Check.equal(0, nativeOutput(6, 2, 1), "the same output set again");
        Check.equal(0, nativeOutput(6, 2, 0), "and another value");
        Check.equal(2, changes[0], "the output's listeners hear of each change, not of a repeat");
        Check.equal(0x104, output.getTypeMask(7), "the output type masks reached the host");
    }

    static void uart(Uart uart) throws IOException {
        Check.equal(131, uart.getTransmitBufferSpace(0), "131 bytes of transmit buffer per port");
        List<String> flushes = new ArrayList<>();
        uart.addTransmitListener((port, bytes) -> flushes.add(port + ":" + Arrays.toString(bytes)));
        Check.equal(0, nativeUartSend(0, new byte[] {(byte) 0xAA, 1, 2}), "bytes flushed");
        Check.equal(0, nativeUartPending(0), "the transmit buffer is empty");
        Check.that(Arrays.equals(new byte[] {(byte) 0xAA, 1, 2}, uart.takeSent(0)), "the host has the bytes");
        Check.equal(0, nativeUartSend(1, new byte[0]), "an empty flush");
        Check.that(flushes.equals(List.of("0:[-86, 1, 2]", "1:[]")), "each flush once, the empty one too: " + flushes);

        uart.receive(1, new byte[] {5, (byte) 0xF6});
        Check.that(Arrays.equals(new byte[] {1, 5, 1, (byte) 0xF6}, nativeUartReceived()),
                "received bytes reach the receive hook as unsigned bytes of their port");
        nativeReceiveRaw(2, (byte) 7);
        nativeReceiveRaw(-1, (byte) 7);
        Check.equal(0, nativeUartReceived().length, "a port that was not set up is refused");

        try (Socket peer = new Socket(InetAddress.getLoopbackAddress(), uart.getTcpPort(0))) {
            // The port serves its peer once the connection is accepted.
            Check.that(Check.eventually(2000, () -> {
                nativeUartSend(0, new byte[] {0x55});
                try {
                    return peer.getInputStream().available() > 0;
                } catch (IOException e) {
                    return false;
                }
            }), "a peer on the TCP port gets the transmit bytes");
            Check.equal(0x55, peer.getInputStream().read(), "the byte sent");
            peer.getOutputStream().write(new byte[] {9, 8});
            peer.getOutputStream().flush();
            ByteArrayOutputStream got = new ByteArrayOutputStream();
            Check.that(Check.eventually(2000, () -> {
                got.writeBytes(nativeUartReceived());
                return got.size() >= 4;
            }) && Arrays.equals(new byte[] {0, 9, 0, 8}, got.toByteArray()), "the peer's bytes are received");

            // A second peer shares the port as a line: both hear the port, each hears the other.
            try (Socket second = new Socket(InetAddress.getLoopbackAddress(), uart.getTcpPort(0))) {
                Check.that(Check.eventually(2000, () -> uart.getPeerCount(0) == 2), "two peers on the port");
                nativeUartSend(0, new byte[] {0x66});
                int first = peer.getInputStream().read();
                while (first == 0x55) {
                    first = peer.getInputStream().read();  // the rest of the probes above
                }
                Check.equal(0x66, first, "the first peer hears the port");
                Check.equal(0x66, second.getInputStream().read(), "and so does the second");
                second.getOutputStream().write(0x21);
                second.getOutputStream().flush();
                Check.equal(0x21, peer.getInputStream().read(), "a peer hears the other peer");
                ByteArrayOutputStream more = new ByteArrayOutputStream();
                Check.that(Check.eventually(2000, () -> {
                    more.writeBytes(nativeUartReceived());
                    return more.size() >= 2;
                }) && Arrays.equals(new byte[] {0, 0x21}, more.toByteArray()), "and the port receives it");
            }
            Check.that(Check.eventually(2000, () -> uart.getPeerCount(0) == 1), "a peer that leaves is gone");
        }
    }

    static void clock(ComponentsController controller, Path data) {
        int[] out = new int[2];
        long now = System.currentTimeMillis() / 1000 - Rtc.EPOCH_2001;
        Check.equal(0, nativeRtcGet(out), "the clock read");
        Check.equal(6, out[1], "the clock is valid");
        long local = Rtc.followingPc(now, java.time.ZoneId.systemDefault(), controller.isSummerTimeFollowed());
        Check.that(Math.abs(out[0] - local) <= 5, "the clock shows the PC's local time (" + out[0] + ", " + local + ")");
        // The clock the controller shows a PC's wall time at, about both changes of EU summer time:
        // {PC's zone, UTC, the controller's summer time, the clock it is given (UTC)}.
        String[][] walls = {
            {"Europe/Berlin", "2026-03-29T00:59:59Z", "on", "2026-03-29T00:59:59Z"},
            {"Europe/Berlin", "2026-03-29T01:00:00Z", "on", "2026-03-29T01:00:00Z"},
            {"Europe/Berlin", "2026-10-25T00:59:59Z", "on", "2026-10-25T00:59:59Z"},
            {"Europe/Berlin", "2026-10-25T01:00:00Z", "on", "2026-10-25T01:00:00Z"},
            {"Europe/Berlin", "2026-07-01T12:00:00Z", "off", "2026-07-01T13:00:00Z"},
            {"UTC", "2026-07-01T12:00:00Z", "on", "2026-07-01T10:00:00Z"},
            {"UTC", "2026-12-13T12:00:00Z", "on", "2026-12-13T11:00:00Z"},
            {"America/Los_Angeles", "2026-12-14T04:30:00Z", "on", "2026-12-13T19:30:00Z"},
            // The US is in summer time, the EU not yet: 10:00 in Los Angeles is 09:00 UTC in winter.
            {"America/Los_Angeles", "2026-03-20T17:00:00Z", "on", "2026-03-20T09:00:00Z"},
            {"Asia/Kolkata", "2026-12-13T12:00:00Z", "on", "2026-12-13T16:30:00Z"},
        };
        for (String[] wall : walls) {
            long utc = java.time.Instant.parse(wall[1]).getEpochSecond() - Rtc.EPOCH_2001;
            long given = java.time.Instant.parse(wall[3]).getEpochSecond() - Rtc.EPOCH_2001;
            Check.equal(given, Rtc.followingPc(utc, java.time.ZoneId.of(wall[0]), wall[2].equals("on")),
                    "a PC in " + wall[0] + " at " + wall[1] + " (summer time " + wall[2] + ") gives the clock " + wall[3]);
        }
        pcClockAcrossChanges(data.resolve("pc-clock"));
        Rtc rtc = controller.getComponent(Rtc.class);
        long sets = rtc.getSetCount();
        Check.equal(0, nativeRtcSet(100_000), "the clock set");
        Check.equal(0, nativeRtcGet(out), "and read again");
        Check.that(out[0] >= 100_000 && out[0] <= 100_005, "the clock runs from the time set: " + out[0]);
        // Written on a thread of its own; the set counts once it is.
        Check.that(Check.eventually(1000, () -> rtc.getSetCount() != sets)
                && Files.isRegularFile(data.resolve("clock-offset")), "the offset is kept in the data directory");
    }

    /** A host whose controller time (and so the PC's, at speed 1) the test moves on. */
    private static final class PcPace extends SettingsHost {
        private final boolean summerTime;
        volatile long nanos;

        PcPace(Path data, boolean summerTime) {
            super(HostSettings.defaults().withDataDirectory(data));
            this.summerTime = summerTime;
        }

        @Override
        public long getControllerNanos() {
            return nanos;
        }

        @Override
        public boolean isSummerTimeFollowed() {
            return summerTime;
        }
    }

    /** The local time the controller shows of its clock: UTC + 1 h, + 1 h more in EU summer time. */
    private static long shown(long clock, boolean summerTime) {
        java.time.Instant at = java.time.Instant.ofEpochSecond(clock + Rtc.EPOCH_2001);
        java.time.ZonedDateTime utc = at.atZone(java.time.ZoneOffset.UTC);
        boolean summer = summerTime && !at.isBefore(lastSundayAtOne(utc.getYear(), 3))
                && at.isBefore(lastSundayAtOne(utc.getYear(), 10));
        return clock + 3600 + (summer ? 3600 : 0);
    }

    private static java.time.Instant lastSundayAtOne(int year, int month) {
        java.time.LocalDate last = java.time.YearMonth.of(year, month).atEndOfMonth();
        return last.minusDays(last.getDayOfWeek().getValue() % 7).atTime(1, 0).toInstant(java.time.ZoneOffset.UTC);
    }

    /**
     * The clock that follows the PC, read every 15 minutes of the PC's clock for two days about
     * each change of summer time of 2027, the controller's (the last Sundays of March and October,
     * 01:00 UTC) and the PC's own: from PCs whose zone changes with the controller's, at other
     * moments, the other way round, or never, with the controller's summer time on and off. It
     * starts at the PC's local time, moves as the PC's clock does (never back, never ahead), and
     * shows each change of the controller's once.
     */
    static void pcClockAcrossChanges(Path data) {
        String[] zones = {"UTC", "Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata"};
        java.time.Instant yearStart = java.time.Instant.parse("2027-01-01T00:00:00Z");
        for (String zoneName : zones) {
            java.time.ZoneId zone = java.time.ZoneId.of(zoneName);
            java.util.Set<java.time.Instant> changes = new java.util.TreeSet<>(List.of(lastSundayAtOne(2027, 3),
                    lastSundayAtOne(2027, 10)));
            for (java.time.zone.ZoneOffsetTransition pc = zone.getRules().nextTransition(yearStart);
                    pc != null && pc.getInstant().isBefore(yearStart.plus(java.time.Duration.ofDays(365)));
                    pc = zone.getRules().nextTransition(pc.getInstant())) {
                changes.add(pc.getInstant());
            }
            for (java.time.Instant change : changes) {
                for (boolean summerTime : new boolean[] {true, false}) {
                    String run = "a PC in " + zoneName + " about " + change + " (summer time " + (summerTime ? "on" : "off")
                            + ")";
                    java.time.Instant start = change.minus(java.time.Duration.ofDays(1));
                    PcPace host = new PcPace(data, summerTime);
                    Rtc rtc = new Rtc(zone, start::toEpochMilli);
                    rtc.attach(host);
                    long first = rtc.getTime();
                    java.time.LocalDateTime wall = java.time.LocalDateTime.ofInstant(start, zone);
                    java.time.LocalDateTime seen = java.time.LocalDateTime.ofEpochSecond(
                            shown(first, summerTime) + Rtc.EPOCH_2001, 0, java.time.ZoneOffset.UTC);
                    Check.that(wall.equals(seen), run + ": the first read shows the PC's local time " + wall + " ("
                            + seen + ")");
                    long last = first;
                    int jumps = 0;
                    String wrong = null;
                    for (int quarter = 1; quarter <= 2 * 96 && wrong == null; quarter++) {
                        host.nanos += 900_000_000_000L;
                        long clock = rtc.getTime();
                        if (clock - last != 900) {
                            wrong = "after " + quarter * 15 + " min the clock moved " + (clock - last) + " s in 900 s";
                        }
                        if (shown(clock, summerTime) - shown(last, summerTime) != 900) {
                            jumps++;
                        }
                        last = clock;
                    }
                    Check.that(wrong == null, run + ": the clock moves as the PC's (" + wrong + ")");
                    boolean controllersChange = change.equals(lastSundayAtOne(2027, 3))
                            || change.equals(lastSundayAtOne(2027, 10));
                    Check.equal(summerTime && controllersChange ? 1 : 0, jumps, run
                            + ": the controller's change of summer time shows once, the PC's not");
                }
            }
        }
    }

    static void storage(Storage storage, Path data) throws IOException {
        int[] out = new int[3];
        Check.equal(0, nativeStorageGeometry(1, out), "geometry of area 1");
        Check.that(out[0] == 256 && out[1] == 1_048_576 && out[2] == 16, "blocks of 256 in 1 MiB: " + Arrays.toString(out));
        Check.equal(-1020, nativeStorageGeometry(2, out), "no area 2");
        byte[] block = "sixteen bytes!!!".getBytes(StandardCharsets.US_ASCII);
        Check.equal(0, nativeStorageWrite(0, 0x300000 - 16, block), "a block written at the end of area 0");
        byte[] back = new byte[16];
        Check.equal(0, nativeStorageRead(0, 0x300000 - 16, back), "and read");
        Check.that(Arrays.equals(block, back), "the same bytes");
        Check.equal(0, nativeStorageRead(1, 0, back), "an unwritten block read");
        Check.equal(-1, back[0] & back[15], "unwritten bytes are 0xFF");
        Check.equal(0x300000, Files.size(storage.getAreaFile(0)), "area 0 is a file of 3 MiB");
        Check.equal(-1020, nativeStorageWrite(1, 0x100000 - 1, new byte[2]), "a write past the area is refused");

        // A host that fails (its directory became a file) reports it, and works again once mended.
        storage.close();
        Path directory = data.resolve("storage");
        TestFiles.deleteTree(directory);
        Files.writeString(directory, "in the way");
        // The host told it (one line): the controller need not tell it again.
        Check.equal(-1019, nativeStorageWrite(0, 0, block), "a failing host write is a failure the host told");
        Check.equal(-1019, nativeStorageRead(0, 0, back), "a failing host read is a failure the host told");
        Files.delete(directory);
        Check.equal(0, nativeStorageWrite(0, 0, block), "the next write works");
        Check.equal(0, nativeStorageRead(0, 0, back), "and the next read");
        Check.that(Arrays.equals(block, back), "with the bytes written");
    }

    static void card(File card) throws IOException, InterruptedException {
        int[] out = new int[2];
        Check.equal(0, nativeFileMount(), "the card mounts");
        Check.equal(0, nativeFileState(out), "its state and free space");
        Check.that(out[0] == File.STATE_INSERTED && out[1] > 0, "inserted, with room: " + Arrays.toString(out));
        Check.equal(0, nativeFileMkDir("0:/TK4"), "a directory made");
        Check.equal(0, nativeFileMkDir("0:/tk4"), "making it again is no failure");
        Check.equal(0, nativeFileMkDir("0:/Tk4/2024"), "a directory inside, found without regard to case");

        Check.equal(0, nativeFileOpen("0:/TK4/TK400000.SET", CREATE_NEW, out), "a new file");
        int file = out[0];
        Check.equal(0, nativeFileWrite(file, new byte[512], out), "512 bytes written");
        Check.equal(512, out[0], "all of them");
        Check.equal(0, nativeFileClose(file), "closed");
        Check.equal(File.EXIST, nativeFileOpen("0:/tk4/tk400000.set", CREATE_NEW, out),
                "a second new file of that name (in other case) is refused");

        String log = "0:/TK4/2024/20240101.TXT";
        int[] opened = new int[1];
        for (String line : new String[] {"a\tb\r\n", "1\t2\r\n"}) {
            Check.equal(0, nativeFileOpen(log, APPEND, opened), "the log opened to append");
            Check.equal(0, nativeFileWrite(opened[0], line.getBytes(StandardCharsets.UTF_8), out), "a line appended");
            Check.equal(0, nativeFileClose(opened[0]), "closed");
        }
        Check.equal(0, nativeFileOpen("0:/tk4/2024/20240101.txt", READ, out), "the log opened to read");
        file = out[0];
        byte[] into = new byte[9];
        Check.equal(0, nativeFileRead(file, 8, into, out), "8 bytes read");
        Check.that(out[0] == 8 && new String(into, 0, 8, StandardCharsets.UTF_8).equals("a\tb\r\n1\t2")
                && into[8] == (byte) 0xEE, "the lines appended, nothing past the buffer");
        Check.equal(0, nativeFileRead(file, 8, into, out), "the rest");
        Check.equal(2, out[0], "two bytes left");
        Check.equal(0, nativeFileRead(file, 8, into, out), "at the end");
        Check.equal(0, out[0], "nothing");
        Check.equal(0, nativeFileSeek(file, -2, File.SEEK_END, out), "a seek from the end");
        Check.equal(8, out[0], "to position 8");
        Check.equal(File.DENIED, nativeFileWrite(file, new byte[1], out), "no write on a file opened to read");
        Check.equal(0, nativeFileClose(file), "closed");
        Check.equal(File.INVALID_OBJECT, nativeFileClose(file), "closing it again is the card's own failure");
        Check.equal(File.NO_FILE, nativeFileOpen("0:/TK4/none.txt", READ, out), "a missing file");

        Check.equal(0, nativeFileOpen("0:/Grüße.txt", CREATE_NEW, out), "a name beyond ASCII");
        Check.equal(0, nativeFileClose(out[0]), "closed");
        Check.that(nativeFileList("0:/", 64, out).equals("Grüße.txt/TK4") && out[0] == 0,
                "the card's root listed");
        Check.that(nativeFileList("0:/TK4", 64, out).equals("2024/TK400000.SET") && out[0] == 0, "a directory listed");
        Check.that(nativeFileList("0:/TK4", 5, out).equals("2024/TK40") && out[0] == 0, "names cut to the buffer");
        Check.that(nativeFileList("0:/TK4", 1, out).isEmpty() && out[0] == 0, "a buffer of 1 gives an empty name");
        // As at the host's stop, which closes the card's listings under a pass that reads one.
        Check.equal(File.INVALID_OBJECT, nativeFileReadDir(3), "reading a listing not open is the card's own failure");

        Path outside = Files.createTempDirectory("zvm-outside");
        Files.writeString(outside.resolve("secret.txt"), "secret");
        Files.createSymbolicLink(card.getRoot().resolve("link"), outside);
        for (String escape : new String[] {"0:/../escape.txt", "0:/TK4/../../escape.txt", "../escape.txt",
                "1:/escape.txt", "0:/link/secret.txt", "0:/link/new.txt"}) {
            Check.equal(File.INVALID_NAME, nativeFileOpen(escape, CREATE_NEW, out), "refused: " + escape);
            Check.equal(File.INVALID_NAME, nativeFileOpen(escape, READ, out), "refused to read: " + escape);
            Check.equal(File.INVALID_NAME, nativeFileMkDir(escape), "no directory made: " + escape);
        }
        Check.equal(File.INVALID_NAME, nativeFileUnlink("0:/link/secret.txt"), "nothing unlinked through a link");
        Check.that(Files.exists(outside.resolve("secret.txt")) && !Files.exists(card.getRoot().getParent()
                .resolve("escape.txt")), "nothing outside the card was touched");
        TestFiles.deleteTree(outside);
        Files.delete(card.getRoot().resolve("link"));

        Check.equal(0, nativeFileUnlink(log), "the log deleted");
        Check.equal(File.NO_FILE, nativeFileUnlink(log), "deleting it again is the card's own failure");
        Check.that(nativeFileList("0:/TK4/2024", 64, out).isEmpty() && out[0] == 0, "the next call works");
        Check.equal(0, card.getOpenCount(), "nothing left open");

        // A folder that did not change is not read again; one changed beside the card is, also when
        // its modification time is put back after (as cp -a, rsync -a and tar do).
        Path folder = card.getRoot().resolve("TK4");
        awaitSettled(card.getRoot(), folder);
        Check.that(nativeFileList("0:/TK4", 64, out).equals("2024/TK400000.SET"), "the folder listed");
        long read = card.getListingsRead();
        Check.that(nativeFileList("0:/TK4", 64, out).equals("2024/TK400000.SET"), "and listed again");
        Check.equal(read, card.getListingsRead(), "from what was read before, as nothing changed");
        java.nio.file.attribute.FileTime modified = Files.getLastModifiedTime(folder);
        Files.write(folder.resolve("TK400002.SET"), new byte[512]);
        Files.setLastModifiedTime(folder, modified);
        Check.that(nativeFileList("0:/TK4", 64, out).equals("2024/TK400000.SET/TK400002.SET"),
                "a file put there with the folder's modification time put back is listed");
        Files.delete(folder.resolve("TK400002.SET"));
        Files.write(folder.resolve("TK400001.SET"), new byte[512]);
        Check.that(nativeFileList("0:/TK4", 64, out).equals("2024/TK400000.SET/TK400001.SET"),
                "a file put there beside the card is listed");
        Files.delete(folder.resolve("TK400001.SET"));
        Check.that(nativeFileList("0:/TK4", 64, out).equals("2024/TK400000.SET"), "and no longer once it is gone");

        // What a FAT card cannot hold (a pipe, a link) and a folder of a file's name are no files: an
        // open of one is refused at once, a pipe's too, which would wait for a writer.
        Path pipe = folder.resolve("TK400003.SET");
        Check.equal(0, new ProcessBuilder("mkfifo", pipe.toString()).start().waitFor(), "a pipe made");
        Files.createDirectory(folder.resolve("TK400004.SET"));
        Files.createSymbolicLink(folder.resolve("TK400005.SET"), Path.of("/dev/zero"));
        // What fails in a request followed is kept with it; a look at another entry meanwhile is not its.
        card.beginRequest("TK400003.SET");
        Check.equal(File.DENIED, nativeFileOpen("0:/TK4/TK400003.SET", READ, out), "a pipe is no file to read");
        Check.equal(File.DENIED, nativeFileOpen("0:/TK4/TK400003.SET", APPEND, out), "nor to write");
        Check.equal(File.DENIED, nativeFileOpen("0:/TK4/TK400004.SET", READ, out), "a folder is no file");
        Check.equal(File.INVALID_NAME, nativeFileOpen("0:/TK4/TK400005.SET", READ, out), "a link leads nowhere");
        Check.equal(File.EXIST, nativeFileMkDir("0:/TK4/TK400003.SET"), "a pipe is no folder");
        Check.equal(File.NO_PATH, nativeFileOpen("0:/TK4/TK400003.SET/x", CREATE_NEW, out), "nor one to make files in");
        Check.that(("TK4/TK400003.SET on the card is a pipe, not a file; a card holds files and folders only")
                .equals(card.endRequest(File.DENIED)), "the pipe told as a pipe, not the folder looked at after it");
        // A pipe put where a file was looked at (after the look, before the open): met, not waited on.
        FileChannel[] met = new FileChannel[1];
        Thread opener = new Thread(() -> {
            try {
                met[0] = de.zorvo.zorvovm.platform.UnheldOpen.open(pipe, java.util.Set.of(java.nio.file.StandardOpenOption.READ));
            } catch (IOException e) {
                throw new java.io.UncheckedIOException(e);
            }
        });
        opener.start();
        opener.join(60_000);
        Check.that(!opener.isAlive() && met[0] != null, "an open of a pipe put there meanwhile goes on");
        met[0].close();
        for (String name : new String[] {"TK400003.SET", "TK400004.SET", "TK400005.SET"}) {
            Files.delete(folder.resolve(name));
        }

        // Names that differ only in case, as a folder on a PC holds them: a name as it is written is
        // that entry; one written as neither is refused, not taken for one of them.
        Files.writeString(folder.resolve("tk400006.set"), "english");
        Files.writeString(folder.resolve("TK400006.SET"), "deutsch");
        for (String[] named : new String[][] {{"tk400006.set", "english"}, {"TK400006.SET", "deutsch"},
                {"Tk400006.Set", null}}) {
            int found = nativeFileOpen("0:/TK4/" + named[0], READ, out);
            if (named[1] == null) {
                Check.equal(File.INVALID_NAME, found, named[0] + " names neither");
                continue;
            }
            Check.equal(0, found, named[0] + " opened");
            int number = out[0];
            byte[] bytes = new byte[16];
            Check.equal(0, nativeFileRead(number, 16, bytes, out), named[0] + " read");
            String text = new String(bytes, 0, out[0], StandardCharsets.UTF_8);
            Check.that(named[1].equals(text), named[0] + " is that file (" + text + ")");
            Check.equal(0, nativeFileClose(number), named[0] + " closed");
        }
        Files.delete(folder.resolve("tk400006.set"));
        Check.equal(0, nativeFileOpen("0:/TK4/Tk400006.Set", READ, out), "with one of them left, it is found");
        Check.equal(0, nativeFileClose(out[0]), "closed");
        Files.delete(folder.resolve("TK400006.SET"));

        // The card's failures of methods without an answer come back as their codes.
        card.setState(File.STATE_INSERTED | File.STATE_WRITE_PROTECTED);
        Check.equal(File.WRITE_PROTECTED, nativeFileMkDir("0:/TK4/2025"), "no directory on a write-protected card");
        card.setState(0);
        Check.equal(File.NOT_READY, nativeFileMount(), "a pulled card does not mount");
        card.setState(File.STATE_INSERTED);
        Check.equal(0, nativeFileMount(), "an inserted one does");
    }

    /**
     * Waits until the folders' change times are older than the card's listing trusts (a change
     * within the file system's time grain would not show before); a folder's change time cannot be
     * put back.
     */
    static void awaitSettled(Path... folders) throws IOException, InterruptedException {
        for (Path folder : folders) {
            for (;;) {
                java.nio.file.attribute.FileTime changed =
                        (java.nio.file.attribute.FileTime) Files.getAttribute(folder, "unix:ctime");
                long age = System.currentTimeMillis() - changed.toMillis();
                if (age > 2100) {
                    break;
                }
                Thread.sleep(2100 - age);
            }
        }
    }

    /** A port p such that p and p + 1 are free just now. */
    static int freePortPair() throws IOException {
        for (int attempt = 0; attempt < 50; attempt++) {
            try (ServerSocket first = new ServerSocket(0, 1, InetAddress.getLoopbackAddress())) {
                int port = first.getLocalPort();
                ServerSocket second = null;
                try {
                    second = new ServerSocket(port + 1, 1, InetAddress.getLoopbackAddress());
                    return port;
                } catch (IOException e) {
                    // Try another pair.
                } finally {
                    if (second != null) {
                        second.close();
                    }
                }
            }
        }
        throw new IOException("no free pair of ports");
    }
}
