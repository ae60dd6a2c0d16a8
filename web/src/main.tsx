import { render } from 'preact';
import { App } from './app';
import './styles/app.css';
import './styles/icons.css';

const root = document.getElementById('app')!;
root.textContent = '';
render(<App />, root);
