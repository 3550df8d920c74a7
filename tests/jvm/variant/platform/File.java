package de.zorvo.zorvovm.platform;

/**
 * A memory card that answers every read with more bytes than were asked for (put before the host's
 * own File class on the class path): the library must take no more than its buffer holds.
 */
public class File extends PlatformComponent {
    public File(int first, int second) {
        super(new int[] {first, second});
    }

    public int getState() {
        return 1;
    }

    public void mount() {}

    public void unmount() {}

    public int open(String path, int mode) {
        return 0;
    }

    public void close(int fileNr) {}

    public int seek(int fileNr, int offset, int whence) {
        return 0;
    }

    public int read(int fileNr, byte[] buffer, int offset, int length) {
        java.util.Arrays.fill(buffer, offset, offset + length, (byte) 0x42);
        return length + 100;
    }

    public int write(int fileNr, byte[] buffer, int offset, int length) {
        return length + 100;
    }

    public void sync(int fileNr) {}

    public void truncate(int fileNr) {}

    public void unlink(String path) {}

    public void rename(String from, String to) {}

    public void mkDir(String path) {}

    public int openDir(String path) {
        return 0;
    }

    public void closeDir(int dirNr) {}

    public String readDir(int dirNr) {
        return null;
    }

    public void mkFs() {}

    public int getFree() {
        return 1;
    }
}
