import {
  ArrowDownToLine,
  ArrowLeftToLine,
  ArrowRightToLine,
  ArrowUpToLine,
  Columns3,
  createElement,
  GripVertical,
  Heading1,
  Heading2,
  Heading3,
  type IconNode,
  Image,
  List,
  ListOrdered,
  ListTodo,
  Maximize2,
  Minimize2,
  Minus,
  Rows3,
  SquareCode,
  Table,
  TextQuote,
  Trash2,
} from 'lucide';

/** Glyphs drawn by the editor's own DOM (slash menu, table toolbar), built as elements, never from markup. */
export const EDITOR_GLYPHS = {
  heading1: Heading1,
  heading2: Heading2,
  heading3: Heading3,
  bulletList: List,
  orderedList: ListOrdered,
  taskList: ListTodo,
  codeBlock: SquareCode,
  blockquote: TextQuote,
  horizontalRule: Minus,
  table: Table,
  image: Image,
  grip: GripVertical,
  expand: Maximize2,
  collapse: Minimize2,
  rowAbove: ArrowUpToLine,
  rowBelow: ArrowDownToLine,
  columnLeft: ArrowLeftToLine,
  columnRight: ArrowRightToLine,
  deleteRow: Rows3,
  deleteColumn: Columns3,
  deleteTable: Trash2,
} satisfies Record<string, IconNode>;

/** An 18 px glyph stroked in the current text colour, hidden from assistive technology. */
export function glyphElement(node: IconNode, size = 18): SVGElement {
  return createElement(node, { width: size, height: size, 'aria-hidden': 'true' });
}
