package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.FileGate;
import de.zorvo.zorvovm.platform.FileReason;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.OwnFiles;
import de.zorvo.zorvovm.platform.PathWords;
import de.zorvo.zorvovm.platform.Way;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CoderResult;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Files and streams the user hands the host: it writes nothing the user did not name, reads no
 * further than it can use, and says why a file cannot be read or written.
 */
final class UserFiles {
    private UserFiles() {}

    /** A path as the user wrote it: relative to the directory the user ran the host from. */
    static Path userPath(String text) {
        try {
            Path path = Way.absolute(Paths.get(text));
            GivenText.path(text, path);
            return path;
        } catch (InvalidPathException e) {
            if (text.indexOf('\0') >= 0) {
                throw new UserError(ExitStatus.USAGE, "a file's name cannot hold a NUL character");
            }
            // The JVM passes names in its locale's character set (the launcher asks for UTF-8).
            throw new UserError(ExitStatus.FILE, "the system cannot be given this name: it takes file names in "
                    + System.getProperty("sun.jnu.encoding") + ", which lacks some of its characters; run the host"
                    + " under a UTF-8 locale");
        }
    }

    /**
     * Why a file cannot be written at the path (a directory there, a missing or other folder on
     * the way of its links, no permission, a read-only file system, a file the data directory in
     * use keeps), or null when it can be written. A file is written beside the old one and moved
     * over it, so its folder must take a new file; a device or a pipe is written into
     * ({@link DataFile.Target}).
     */
    static String whyNotWritable(Path file, HostSettings settings) {
        DataFile.Target target = DataFile.target(file);
        Way way = target.way;
        if (!target.into && way.block != null) {
            boolean ownFolder = way.block == Way.Block.MISSING && way.at.equals(file.getParent());
            boolean itself = way.block == Way.Block.UNREADABLE && way.at.equals(file);
            return "cannot write " + file + ": " + (ownFolder ? "its folder " + way.at + " does not exist"
                    : itself ? FileReason.of(way.cause) : PathWords.blocked(way));
        }
        Path end = target.into ? file : way.end;
        if (FileGate.isDirectory(end)) {
            return file + " is a folder; name a file in it";
        }
        String own = OwnFiles.whichOne(settings, file);
        if (own != null) {
            return "cannot write " + file + ": the host keeps its own file there (" + own + "); name another file";
        }
        Path refusing = FileGate.exists(end) && !FileGate.isWritable(end) ? end
                : !target.into && !FileGate.isWritable(end.getParent()) ? end.getParent() : null;
        return refusing == null ? null : "cannot write " + file + ": " + notWritable(refusing);
    }

    /** Throws the user's error (status 4) when the file cannot be written there. */
    static void checkWritable(Path file, HostSettings settings) {
        String refused = whyNotWritable(file, settings);
        if (refused != null) {
            throw new UserError(ExitStatus.FILE, refused);
        }
    }

    /** Why a file or folder that exists cannot be written, in words. */
    private static String notWritable(Path path) {
        try {
            if (FileGate.readOnlyStore(path)) {
                return "the file system is read-only";
            }
        } catch (IOException e) {
            // Told as the access the system refused.
        }
        return "permission denied";
    }

    /** Why the file named by the user could not be read or written, in words ("no such file"). */
    static String cause(IOException e, Path file, boolean writing) {
        if (FileGate.isDirectory(file)) {
            return "it is a folder, not a file";
        }
        if (e instanceof NoSuchFileException) {
            Way way = Way.of(file);
            Path folder = way.end != null ? way.end.getParent() : null;
            // A folder that exists but makes no file (/proc, a vanished mount) is not a missing file.
            return writing && folder != null && FileGate.isDirectory(folder) ? "the folder " + folder
                    + " does not let a file be made in it" : "no such file";
        }
        if (e instanceof AccessDeniedException) {
            return "permission denied";
        }
        return FileReason.of(e);
    }

    /**
     * By argument of the command line, how one that is not UTF-8 text reads with its other bytes
     * escaped ("bad\xff.set", in lower case as {@link GivenText#escaped} writes them), else null. The JVM turned such bytes into U+FFFD, which would name
     * another file; their bytes are read from the system's record of the command line, whose
     * last entries are the arguments. Where that cannot be read (or does not match), an argument
     * that holds U+FFFD counts as one, shown with it.
     */
    static String[] notUtf8(String[] args) {
        String[] escaped = new String[args.length];
        List<byte[]> raw = new ArrayList<>();
        try {
            byte[] line = FileGate.readAllBytes(Path.of("/proc/self/cmdline"));
            for (int start = 0, end; start < line.length; start = end + 1) {
                for (end = start; end < line.length && line[end] != 0; end++) {
                    // To the entry's end.
                }
                raw.add(Arrays.copyOfRange(line, start, end));
            }
        } catch (IOException | RuntimeException e) {
            raw.clear();
        }
        int first = raw.size() - args.length;
        boolean matches = first >= 0;
        for (int i = 0; matches && i < args.length; i++) {
            matches = new String(raw.get(first + i), StandardCharsets.UTF_8).equals(args[i]);
        }
        for (int i = 0; i < args.length; i++) {
            if (matches) {
                escaped[i] = escapedOtherBytes(raw.get(first + i));
            } else if (args[i].indexOf('\uFFFD') >= 0) {
                escaped[i] = args[i];
            }
        }
        return escaped;
    }

    /** The bytes as UTF-8 text with each byte that is not UTF-8 as \xNN; null when all are UTF-8. */
    private static String escapedOtherBytes(byte[] bytes) {
        CharsetDecoder decoder = StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT);
        ByteBuffer in = ByteBuffer.wrap(bytes);
        CharBuffer out = CharBuffer.allocate(4 * bytes.length + 4);
        boolean other = false;
        for (;;) {
            CoderResult result = decoder.decode(in, out, true);
            if (result.isError()) {
                other = true;
                for (int i = 0; i < result.length(); i++) {
                    out.put(String.format("\\x%02x", in.get() & 0xFF));
                }
            } else {
                break;
            }
        }
        decoder.flush(out);
        return other ? out.flip().toString() : null;
    }

    /** The longest line the console takes as a command. */
    static final int LONGEST_LINE = 4096;

    /**
     * The console's lines of a stream of UTF-8 text without their ends (\n, \r or \r\n) and without
     * their comments (from a # that begins a word), each of at most
     * {@code most} characters, as a longer one is no command (and an endless stream without a
     * line's end, /dev/zero, would be read until the memory ran out). A line ends at its \r at
     * once: a \n that follows is passed over when the next line is read, so that a program that
     * ends its lines with \r alone gets its answer without sending more. A line with bytes that
     * are not UTF-8 before its comment is told as such ({@link #heldOtherBytes}), as they would
     * name another file; in the comment they are cut with it.
     */
    static final class Lines {
        private final InputStream in;
        private final int most;
        /** The last line ended at a \r: a \n right after it belongs to that end. */
        private boolean afterReturn;
        private boolean otherBytes;

        Lines(InputStream in, int most) {
            this.in = in;
            this.most = most;
        }

        /** The next line, or null at the end. */
        String next() throws IOException {
            ByteArrayOutputStream line = new ByteArrayOutputStream();
            int characters = 0;
            int c = in.read();
            if (afterReturn && c == '\n') {
                c = in.read();
            }
            afterReturn = false;
            for (; c >= 0; c = in.read()) {
                if (c == '\n' || c == '\r') {
                    afterReturn = c == '\r';
                    return decoded(line);
                }
                // A character's first byte counts it (UTF-8's other bytes are 10xxxxxx); a line of
                // such bytes alone is bounded by the bytes of the longest line.
                if ((c & 0xC0) != 0x80) {
                    characters++;
                }
                if (characters > most || line.size() == 4 * most) {
                    throw new UserError(ExitStatus.USAGE, "the input holds a line of more than " + most
                            + " characters, which is no command; the commands end there");
                }
                line.write(c);
            }
            return line.size() > 0 ? decoded(line) : null;
        }

        /** Whether a comment begins at byte {@code at} of the line: a # at its start or after a blank. */
        static boolean startsComment(byte[] line, int at) {
            return line[at] == '#' && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t');
        }

        /** Whether the last line held bytes that are not UTF-8 before its comment (each shown as \xNN). */
        boolean heldOtherBytes() {
            return otherBytes;
        }

        private String decoded(ByteArrayOutputStream line) {
            byte[] bytes = line.toByteArray();
            // A # is one byte in UTF-8, never a part of another character's bytes. It begins a
            // comment at a word's start only: within a word it is the word's (png d#e.png).
            for (int i = 0; i < bytes.length; i++) {
                if (startsComment(bytes, i)) {
                    bytes = Arrays.copyOf(bytes, i);
                    break;
                }
            }
            try {
                otherBytes = false;
                return StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                        .onUnmappableCharacter(CodingErrorAction.REPORT).decode(ByteBuffer.wrap(bytes)).toString();
            } catch (CharacterCodingException e) {
                otherBytes = true;
                return escapedOtherBytes(bytes);
            }
        }
    }
}
