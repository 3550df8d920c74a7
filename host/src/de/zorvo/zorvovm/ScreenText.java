package de.zorvo.zorvovm;

import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Map;

/**
 * The display as lines of text, from the texts and marks the controller drew into its last frame:
 * one line per row of the screen, left to right; the title row underlined; the selected line
 * marked with "&gt;" and check boxes, radio buttons and switches as [x], [ ], (*), ( ), [on], [off];
 * the characters under an editor's cursor come in brackets from the controller.
 */
public final class ScreenText {
    /** Texts whose middles lie closer than this (pixels) stand in one row. */
    private static final int ROW_TOLERANCE = 5;
    /** The title's rule lies below this row. */
    private static final int TITLE_BOTTOM = 16;

    /** The marks that stand for a selected line. */
    private static final List<String> CURSORS = List.of("Bmp_Cursor", "Bmp_SparseCursor");
    /** Marks shown as text where they are drawn. */
    private static final Map<String, String> MARKS = Map.of(
            "Bmp_CheckOn", "[x]", "Bmp_CheckOff", "[ ]", "Bmp_RadioOn", "(*)", "Bmp_RadioOff", "( )",
            "Bmp_ToggleOn", "[on]", "Bmp_ToggleOff", "[off]", "Bmp_SparseChosen", "[x]", "Bmp_SparseStored", "[*]",
            "Bmp_SparseOther", "[ ]");

    private ScreenText() {}

    /** One text or mark of the frame. */
    static final class Item {
        final boolean image;
        final int x;
        final int y;
        final int width;
        final int height;
        final String text;

        Item(boolean image, int x, int y, int width, int height, String text) {
            this.image = image;
            this.x = x;
            this.y = y;
            this.width = width;
            this.height = height;
            this.text = text;
        }

        int middle() {
            return y + height / 2;
        }
    }

    /** The items of the controller's lines ("T x y w h\ttext" or "B x y w h\tname"). */
    static List<Item> parse(String record) {
        List<Item> items = new ArrayList<>();
        for (String line : record.split("\n")) {
            int tab = line.indexOf('\t');
            if (tab < 0) {
                continue;
            }
            String[] head = line.substring(0, tab).split(" ");
            if (head.length != 5) {
                continue;
            }
            items.add(new Item(head[0].equals("B"), Integer.parseInt(head[1]), Integer.parseInt(head[2]),
                    Integer.parseInt(head[3]), Integer.parseInt(head[4]), line.substring(tab + 1)));
        }
        return items;
    }

    /** The controller's screen as text lines, each starting with "> " (selected) or two spaces. */
    public static String render(Controller controller, boolean ascii) {
        return layout(parse(controller.nativeGetScreenText()), ascii);
    }

    static String layout(List<Item> items, boolean ascii) {
        List<Item> texts = new ArrayList<>();
        List<Item> cursors = new ArrayList<>();
        for (Item item : items) {
            if (!item.image) {
                texts.add(item);
            } else if (CURSORS.contains(item.text)) {
                cursors.add(item);
            } else if (MARKS.containsKey(item.text)) {
                texts.add(new Item(false, item.x, item.y, item.width, item.height, MARKS.get(item.text)));
            }
        }
        texts.sort(Comparator.comparingInt(Item::middle).thenComparingInt(i -> i.x));
        List<List<Item>> rows = new ArrayList<>();
        for (Item item : texts) {
            List<Item> last = rows.isEmpty() ? null : rows.get(rows.size() - 1);
            if (last != null && Math.abs(last.get(0).middle() - item.middle()) <= ROW_TOLERANCE) {
                last.add(item);
            } else {
                List<Item> row = new ArrayList<>();
                row.add(item);
                rows.add(row);
            }
        }
        StringBuilder screen = new StringBuilder();
        boolean ruled = false;
        for (List<Item> row : rows) {
            row.sort(Comparator.comparingInt(i -> i.x));
            int top = row.stream().mapToInt(i -> i.y).min().orElse(0);
            int bottom = row.stream().mapToInt(i -> i.y + i.height).max().orElse(0);
            if (!ruled && top >= TITLE_BOTTOM - 1 && screen.length() > 0) {
                screen.append("  ").append("-".repeat(40)).append('\n');
                ruled = true;
            }
            boolean selected = cursors.stream().anyMatch(c -> c.middle() >= top && c.middle() <= bottom);
            StringBuilder line = new StringBuilder(selected ? "> " : "  ");
            int end = Integer.MIN_VALUE;
            for (Item item : row) {
                // Texts apart on the screen stay apart; a label and its value by at least two spaces.
                if (end != Integer.MIN_VALUE) {
                    line.append(item.x - end > 8 ? "   " : " ");
                }
                line.append(item.text);
                end = item.x + item.width;
            }
            screen.append(ascii ? AsciiSpelling.plain(line.toString().stripTrailing()) : line.toString().stripTrailing()).append('\n');
        }
        if (screen.length() == 0) {
            screen.append("  (no text on the screen)\n");
        }
        return screen.toString().stripTrailing();
    }
}
