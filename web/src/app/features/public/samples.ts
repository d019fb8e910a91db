/** The service address shown in the samples: the configured origin, or this page's own for a relative base. */
export function serviceOrigin(apiBaseUrl: string, pageOrigin: string): string {
  const origin = apiBaseUrl.replace(/\/api$/, '');
  return origin.startsWith('http') ? origin : pageOrigin;
}

/** The personal token placeholder used in every sample; never a real token. */
export const TOKEN_PLACEHOLDER = 'wxly_your_personal_token';

export function agentConfigSample(serviceUrl: string): string {
  return JSON.stringify(
    {
      mcpServers: {
        wexly: {
          command: 'node',
          args: ['/path/to/wexly-mcp/dist/index.js'],
          env: { WEXLY_API_URL: serviceUrl, WEXLY_API_TOKEN: TOKEN_PLACEHOLDER },
        },
      },
    },
    null,
    2,
  );
}

export function remoteConfigSample(endpoint: string): string {
  return JSON.stringify({ mcpServers: { wexly: { url: endpoint, headers: { Authorization: `Bearer ${TOKEN_PLACEHOLDER}` } } } }, null, 2);
}

