package de.zorvo.zorvovm.platform;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;

/**
 * The writes of the storage areas kept in memory until they go to the files ({@link Storage}):
 * per area, the pages the reads look at over what the file holds, and the writes since the
 * area's last sync in their order, which its next sync writes as runs of adjacent bytes. Used
 * under the storage's lock.
 */
final class KeptWrites {
    /** Reads what an area's file holds there (erased where it has nothing). */
    interface FileReader {
        void read(int area, int offset, byte[] buffer, int bufferOffset, int length);
    }

    /** The size of a page of the writes kept in memory. */
    static final int PAGE = 4096;

    /** A write kept in memory (its bytes at an offset of the area), or a held sync (no bytes). */
    static final class Held {
        final int area;
        final int offset;
        final byte[] bytes;

        Held(int area, int offset, byte[] bytes) {
            this.area = area;
            this.offset = offset;
            this.bytes = bytes;
        }
    }

    private final int[] sizes;
    private final FileReader file;
    /** Per area: its writes since its last sync, in their order, which the next sync writes. */
    private final List<List<Held>> pending = new ArrayList<>();
    /** Per area: the pages of the writes not in the file yet (held or pending), by their number. */
    private final List<Map<Integer, byte[]>> pages = new ArrayList<>();

    KeptWrites(int[] sizes, FileReader file) {
        this.sizes = sizes;
        this.file = file;
        for (int area = 0; area < sizes.length; area++) {
            pending.add(new ArrayList<>());
            pages.add(new java.util.HashMap<>());
        }
    }

    /** Whether the pages kept hold every byte from {@code offset} on (a block just written, read back). */
    boolean covers(int area, int offset, int length) {
        Map<Integer, byte[]> written = pages.get(area);
        if (length == 0 || written.isEmpty()) {
            return false;
        }
        for (int page = offset / PAGE; page <= (offset + length - 1) / PAGE; page++) {
            if (!written.containsKey(page)) {
                return false;
            }
        }
        return true;
    }

    /** Puts what was written and is not in the file yet over what the buffer holds of the file. */
    void readOver(int area, int offset, byte[] buffer, int bufferOffset, int length) {
        Map<Integer, byte[]> written = pages.get(area);
        if (written.isEmpty() || length == 0) {
            return;
        }
        for (int page = offset / PAGE; page <= (offset + length - 1) / PAGE; page++) {
            byte[] bytes = written.get(page);
            if (bytes != null) {
                int from = Math.max(offset, page * PAGE);
                int to = Math.min(offset + length, (page + 1) * PAGE);
                System.arraycopy(bytes, from - page * PAGE, buffer, bufferOffset + from - offset, to - from);
            }
        }
    }

    /** Puts the bytes into the area's pages, each page made from what the file holds when new. */
    void overlay(int area, int offset, byte[] buffer, int bufferOffset, int length) {
        Map<Integer, byte[]> written = pages.get(area);
        for (int page = offset / PAGE; page <= (offset + length - 1) / PAGE; page++) {
            byte[] bytes = written.get(page);
            if (bytes == null) {
                int size = Math.min(PAGE, sizes[area] - page * PAGE);
                bytes = new byte[size];
                file.read(area, page * PAGE, bytes, 0, size);
                written.put(page, bytes);
            }
            int from = Math.max(offset, page * PAGE);
            int to = Math.min(offset + length, page * PAGE + bytes.length);
            System.arraycopy(buffer, bufferOffset + from - offset, bytes, from - page * PAGE, to - from);
        }
    }

    /** Keeps the write (in the pages already) for its area's next sync. */
    void keep(Held write) {
        pending.get(write.area).add(write);
    }

    /** The runs of the area's writes kept for its sync, which are no longer kept; none when there are none. */
    List<Run> takeRuns(int area) {
        List<Held> writes = pending.get(area);
        if (writes.isEmpty()) {
            return List.of();
        }
        pending.set(area, new ArrayList<>());
        return Run.of(writes);
    }

    /** Drops the area's writes kept for its sync. */
    void dropPending(int area) {
        pending.get(area).clear();
    }

    /** Drops the area's pages: the reads look at the file alone. */
    void dropPages(int area) {
        pages.get(area).clear();
    }

    /** The area's pages made again from what is still kept for a sync to come, over what the file holds now. */
    void pagesOfPending(int area) {
        Map<Integer, byte[]> written = pages.get(area);
        written.clear();
        for (Held write : pending.get(area)) {
            overlay(area, write.offset, write.bytes, 0, write.bytes.length);
        }
    }

    /** A run of adjacent bytes of an area's writes, written as one. */
    static final class Run {
        final int start;
        final byte[] bytes;

        private Run(int start, byte[] bytes) {
            this.start = start;
            this.bytes = bytes;
        }

        /** The runs of the writes, by their start, each with the bytes of its writes in their order. */
        static List<Run> of(List<Held> writes) {
            List<Held> byOffset = new ArrayList<>(writes);
            byOffset.sort(java.util.Comparator.comparingInt(write -> write.offset));
            List<int[]> spans = new ArrayList<>();
            for (Held write : byOffset) {
                int[] last = spans.isEmpty() ? null : spans.get(spans.size() - 1);
                int end = write.offset + write.bytes.length;
                if (last != null && write.offset <= last[1]) {
                    last[1] = Math.max(last[1], end);
                } else {
                    spans.add(new int[] {write.offset, end});
                }
            }
            int[] starts = new int[spans.size()];
            List<Run> runs = new ArrayList<>(spans.size());
            for (int i = 0; i < spans.size(); i++) {
                int[] span = spans.get(i);
                starts[i] = span[0];
                runs.add(new Run(span[0], new byte[span[1] - span[0]]));
            }
            for (Held write : writes) {
                int index = Arrays.binarySearch(starts, write.offset);
                Run run = runs.get(index >= 0 ? index : -index - 2);
                System.arraycopy(write.bytes, 0, run.bytes, write.offset - run.start, write.bytes.length);
            }
            return runs;
        }
    }
}
