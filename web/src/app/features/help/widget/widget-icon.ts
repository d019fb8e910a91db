import { ChangeDetectionStrategy, Component, effect, ElementRef, inject, input } from '@angular/core';
import {
  Bug, Camera, Check, ChevronLeft, ChevronUp, CircleQuestionMark, Heart, Lightbulb, Map as MapIcon, Megaphone,
  MessageCircle, MessagesSquare, Minus, Newspaper, PenLine, Sparkles, Star, X, type IconNode,
} from 'lucide';

const ICONS: Record<string, IconNode> = {
  'chat-circle': MessageCircle, lightbulb: Lightbulb, megaphone: Megaphone, question: CircleQuestionMark, star: Star,
  heart: Heart, bug: Bug, sparkle: Sparkles, map: MapIcon, close: X, back: ChevronLeft, minimize: Minus, up: ChevronUp,
  check: Check, conversations: MessagesSquare, camera: Camera, draft: PenLine, news: Newspaper,
};

const SVG_NS = 'http://www.w3.org/2000/svg';

/** A line icon built with the DOM; an unknown name draws the chat bubble. */
@Component({
  selector: 'qbw-icon',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { 'aria-hidden': 'true', style: 'display:contents' },
  template: '',
})
export class WidgetIcon {
  readonly name = input('chat-circle');
  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef);

  constructor() {
    effect(() => {
      const node = ICONS[this.name()] ?? ICONS['chat-circle'];
      const svg = document.createElementNS(SVG_NS, 'svg');
      for (const [k, v] of Object.entries({ viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor', 'stroke-width': '2', 'stroke-linecap': 'round', 'stroke-linejoin': 'round' })) {
        svg.setAttribute(k, v);
      }
      for (const [tag, attrs] of node) {
        const el = document.createElementNS(SVG_NS, tag);
        for (const [k, v] of Object.entries(attrs)) if (v !== undefined) el.setAttribute(k, String(v));
        svg.append(el);
      }
      this.host.nativeElement.replaceChildren(svg);
    });
  }
}
