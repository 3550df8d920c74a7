package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.file.LinkOption;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.HashSet;
import java.util.Set;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.ScheduledThreadPoolExecutor;
import java.util.concurrent.TimeUnit;

/**
 * An open of a file on the card that is never held up by what the file turns out to be. A pipe
 * put where a file was looked at (after the look, before the open) would hold the open, and with
 * it the card and the controller's card task: opened to be read it waits for a writer, to be
 * written for a reader. After a short while such a pipe is met by an open for reading and writing,
 * which never waits, and the held open goes on. A link at the path's end is not followed. The
 * caller checks what it opened.
 */
public final class UnheldOpen {
    /** How long an open may wait before a pipe at its path is met. */
    private static final long PIPE_MEETING_MILLIS = 200;
    private static final ScheduledThreadPoolExecutor PIPE_MEETINGS = new ScheduledThreadPoolExecutor(1, task -> {
        Thread thread = new Thread(task, "zvm-card-pipe");
        thread.setDaemon(true);
        return thread;
    });

    static {
        PIPE_MEETINGS.setRemoveOnCancelPolicy(true);
    }

    private UnheldOpen() {}

    /** The file at the path opened with the options (and without following a link at its end). */
    public static FileChannel open(Path path, Set<? extends OpenOption> options) throws IOException {
        Set<OpenOption> chosen = new HashSet<>(options);
        chosen.add(LinkOption.NOFOLLOW_LINKS);
        ScheduledFuture<?> meeting;
        try {
            meeting = PIPE_MEETINGS.schedule(() -> meetPipe(path, LinkOption.NOFOLLOW_LINKS), PIPE_MEETING_MILLIS,
                    TimeUnit.MILLISECONDS);
        } catch (OutOfMemoryError e) {
            // The thread that would meet a pipe could not start: the open is not begun unguarded.
            throw new IOException("the system refused the host a thread to open it (this user has too many processes"
                    + " or too little memory)");
        }
        try {
            return FileGate.open(path, chosen);
        } finally {
            meeting.cancel(false);
        }
    }

    /**
     * Lets an open held up by a pipe at the path go on: an open for reading and writing never
     * waits, and meets it. The options say whether a link at the path's end is followed.
     */
    static void meetPipe(Path path, LinkOption... options) {
        try {
            if (EntryKind.isPipe(path, options)) {
                Set<OpenOption> both = new HashSet<>(Set.of(StandardOpenOption.READ, StandardOpenOption.WRITE));
                both.addAll(Set.of(options));
                FileGate.open(path, both).close();
            }
        } catch (IOException | RuntimeException e) {
            // Nothing is held up there any more.
        }
    }
}
