package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.StopStateAccess;

import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * A stop whose save goes on, and a further SIGTERM (143) at one moment of the line that says what
 * the stop waits on (StopLineTest): {@code before} the line, or {@code during} it, while the line
 * is on its way out (its write held until the request was made); or a SIGHUP (129) once the line
 * is out ({@code hangup}, a closed terminal). The child prints WENT_ON where the line's teller came
 * back and the host did not end, and says so where the line came sooner than a second after the
 * stop began.
 */
public final class StopLineChild {
    private StopLineChild() {}

    static final String LINE = "The stop waits for a flush of storage area 1, which has not returned for 1 s: "
            + "a further Ctrl-C or SIGTERM ends the host at once.";
    static final String WENT_ON = "the stop went on";
    static final String BEHIND = "the request waited behind the line";

    /** Standard output whose write of the line waits, once it began, until it is let go. */
    private static final class HeldLine extends OutputStream {
        final CountDownLatch writing = new CountDownLatch(1);
        final CountDownLatch letGo = new CountDownLatch(1);
        private final OutputStream out;

        HeldLine(OutputStream out) {
            this.out = out;
        }

        @Override
        public void write(int b) throws java.io.IOException {
            write(new byte[] {(byte) b}, 0, 1);
        }

        @Override
        public void write(byte[] bytes, int offset, int length) throws java.io.IOException {
            if (new String(bytes, offset, length, StandardCharsets.UTF_8).contains("The stop waits for")) {
                writing.countDown();
                try {
                    letGo.await();
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            }
            out.write(bytes, offset, length);
        }

        @Override
        public void flush() throws java.io.IOException {
            out.flush();
        }
    }

    public static void main(String[] args) throws InterruptedException {
        boolean during = args[0].equals("during");
        boolean hangup = args[0].equals("hangup");
        PrintStream original = System.out;
        HeldLine held = new HeldLine(original);
        System.setOut(new PrintStream(held, true, StandardCharsets.UTF_8));
        StopStateAccess.install();
        long begun = System.nanoTime();
        StopStateAccess.request(143);
        StopStateAccess.saving();
        if (!during && !hangup) {
            StopStateAccess.request(143);
        }
        // The teller looks again until the line is due, as the host's waits do.
        Thread teller = new Thread(() -> {
            try {
                while (!StopStateAccess.tellWait(LINE)) {
                    Thread.sleep(20);
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }, "teller");
        teller.start();
        held.writing.await();
        long after = System.nanoTime() - begun;
        if (after < TimeUnit.SECONDS.toNanos(1)) {
            // A person's second Ctrl-C right after the first would come after the line.
            System.err.println("the line came " + TimeUnit.NANOSECONDS.toMillis(after) + " ms after the stop began");
        }
        if (during) {
            // A request that waited behind the line would wait for good: the line is let go after a
            // while (a safety net of the failure alone) and that is told.
            Thread request = new Thread(() -> StopStateAccess.request(143), "request");
            request.start();
            request.join(TimeUnit.SECONDS.toMillis(30));
            if (request.isAlive()) {
                System.err.println(BEHIND);
            }
        }
        held.letGo.countDown();
        teller.join();
        if (hangup) {
            StopStateAccess.request(129);
            StopStateAccess.request(129);
        }
        System.out.println(WENT_ON);
    }
}
